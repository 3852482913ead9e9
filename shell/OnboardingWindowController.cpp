/*
 * Places and closes the floating window around the tour's panel. The first showWindow connects the
 * panel's signals, puts the window at its resting point and starts the tour. From then on
 * stepShown leads through stepWithView and reposition to a computed point, and an animation glides
 * there; moves and resizes of the framed view, caught by an event filter, take the same path.
 * Closing runs in a loop with the panel: it asks the user, then signals back, and m_closingByTour
 * tells its own request from the user's.
 */
#include "shell/OnboardingWindowController.h"

#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/OnboardingViewController.h"
#include "ui/main/OnboardingContainer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

const QString OnboardingWindowController::kShowOnStartKey = QStringLiteral("SHOW_ON_START_TUTORIAL");

namespace {

constexpr double kScanStep = 10;

// The placement works as the screen's own geometry does, with y growing upwards: a rectangle of
// the window system (y downwards) turned over, and back.
QRectF turnedOver(const QRectF& rect)
{
    // The lower edge becomes the new y: y 100 with height 50 gives -150. Applied again it gives
    // 100, so the same function turns a rectangle back.
    return QRectF(rect.x(), -rect.y() - rect.height(), rect.width(), rect.height());
}

} // namespace

bool OnboardingWindowController::showOnStart(const UserDefaults& defaults)
{
    return !defaults.contains(kShowOnStartKey) || defaults.boolValue(kShowOnStartKey);
}

void OnboardingWindowController::setShowOnStart(UserDefaults& defaults, bool showOnStart)
{
    defaults.setValue(kShowOnStartKey, showOnStart);
}

OnboardingWindowController::OnboardingWindowController(OnboardingContainer& container, UserDefaults& defaults,
                                                       AlertPresenter& alerts, Scheduler& scheduler, const QString& stepsPath)
    : QWidget(container.onboardingWindow(), Qt::Tool | Qt::FramelessWindowHint), m_container(container),
      m_defaults(defaults), m_alerts(alerts),
      m_onboardingViewController(new OnboardingViewController(defaults, alerts, scheduler, stepsPath))
{
    setObjectName(QStringLiteral("onboardingWindow"));
    setWindowTitle(QStringLiteral("Welcome Tutorial"));
    // The window deletes itself once closed, so it must be created with new, and pointers kept to
    // it elsewhere go stale.
    setAttribute(Qt::WA_DeleteOnClose);
}

OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::showWindow()
{
    // Comes before show(), so the window appears in place with its step chosen; the question in
    // starting() may therefore open first.
    windowDidLoad();
    show();
    raise();
}

void OnboardingWindowController::windowDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Only the panel's rounded view shows.
    setAttribute(Qt::WA_TranslucentBackground);
    // The container and the connections must be ready before starting(), which already looks up
    // the first view and emits the first stepShown.
    m_onboardingViewController->setContainer(&m_container);
    connect(m_onboardingViewController, &OnboardingViewController::stepShown, this, &OnboardingWindowController::stepWithView);
    connect(m_onboardingViewController, &OnboardingViewController::repositionRequested, this,
            &OnboardingWindowController::reposition);
    connect(m_onboardingViewController, &OnboardingViewController::windowCloseRequested, this, [this] {
        // Set before close(), because closeEvent runs inside that call and reads it.
        m_closingByTour = true;
        close();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_onboardingViewController);
    // The resting point depends on the window's own size, so the resize has to precede the move.
    resize(m_onboardingViewController->size());
    moveWindowToInitPoint();
    starting();
}

void OnboardingWindowController::starting()
{
    OnboardingViewController& tour = *m_onboardingViewController;
    const int kept = tour.currentStep();
    // With 6 steps, a kept 3 leads to the question once show-on-start is off. 0 has nothing to
    // continue, and -1 or 6 names no step, so these start over.
    if (showOnStart(m_defaults) || kept == 0 || kept < 0 || kept >= tour.steps().size()) {
        tour.startTutorial();
        return;
    }
    Alert question;
    question.style = Alert::Style::Warning;
    question.message = QStringLiteral("Welcome Tutorial");
    question.informativeText = QStringLiteral("Do you want to start the tutorial from the beginning or continue where you left?");
    question.buttons = {QStringLiteral("Start"), QStringLiteral("Continue")};
    // Continuing needs the second button; other results start from the beginning.
    if (m_alerts.runModal(question) == AlertPresenter::kSecondButton)
        tour.continueTutorial();
    else
        tour.startTutorial();
}

QPoint OnboardingWindowController::initPoint() const
{
    const QRect main = m_container.onboardingWindow() ? m_container.onboardingWindow()->frameGeometry() : QRect();
    const QRect own = frameGeometry();
    // Centred across the main window; the lower edge a quarter of its height above its lower edge.
    const int x = main.x() + main.width() / 2 - own.width() / 2;
    // A main window at y 100 and 800 high gives 900 - 200 = 700; a tour window 190 high then has
    // its top at 510.
    const int bottom = main.y() + main.height() - main.height() / 4;
    return {x, bottom - own.height()};
}

void OnboardingWindowController::moveWindowToInitPoint()
{
    // A glide still running would pull the window away from the point set here.
    if (m_animation)
        m_animation->stop();
    m_movingTo = initPoint();
    move(m_movingTo);
}

void OnboardingWindowController::stepWithView(QWidget* view)
{
    // The filter leaves the old view first, so that its later moves no longer trigger a
    // reposition.
    if (m_stepView)
        m_stepView->removeEventFilter(this);
    m_stepView = view;
    if (m_stepView)
        m_stepView->installEventFilter(this);
    reposition();
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stepView && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        reposition();
    return QWidget::eventFilter(watched, event);
}

void OnboardingWindowController::reposition()
{
    // Also covers a framed view that was destroyed, since the QPointer is then null.
    if (!m_stepView || !m_stepView->isVisible()) {
        moveWindowWithAnimationToPoint(initPoint());
        return;
    }
    const QScreen* screen = mainScreen();
    // Without a screen this is empty, no position fits, and the window stays where it is.
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF();
    const QPointF point = pointWhereToShowRect(QRectF(frameGeometry()), screenRectEquivalent(m_stepView), 0, visible);
    moveWindowWithAnimationToPoint(point.toPoint());
}

const QScreen* OnboardingWindowController::mainScreen() const
{
    const QWidget* main = m_container.onboardingWindow();
    return main ? main->screen() : QGuiApplication::primaryScreen();
}

void OnboardingWindowController::forceClose()
{
    // The window closes by way of windowCloseRequested, which windowDidLoad connects.
    m_onboardingViewController->end(true);
}

void OnboardingWindowController::closeEvent(QCloseEvent* event)
{
    // Closed by the user: the tour asks first.
    if (!std::exchange(m_closingByTour, false) && !m_onboardingViewController->end(false)) {
        event->ignore();
        return;
    }
    // If the user agreed to finish, end() has sent its signal during this event and the flag is
    // set again; it must not outlast the event.
    m_closingByTour = false;
    event->accept();
}

QRectF OnboardingWindowController::screenRectEquivalent(const QWidget* view)
{
    return QRectF(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
}

float OnboardingWindowController::distanceBetween(const QPointF& a, const QPointF& b)
{
    const float dx = float(a.x() - b.x());
    const float dy = float(a.y() - b.y());
    return std::sqrt(dx * dx + dy * dy);
}

QPointF OnboardingWindowController::pointWhereToShowRect(const QRectF& window, const QRectF& target, int preferredEdge,
                                                         const QRectF& visible)
{
    const QRectF r = turnedOver(window);
    const QRectF t = turnedOver(target);
    const QRectF v = turnedOver(visible);
    const double w0 = r.width(), h0 = r.height();
    const double x1 = t.x(), y1 = t.y(), w1 = t.width(), h1 = t.height();
    const QPointF centre = t.center();
    // The % of a negative number is negative in C++, hence the second round: -1 gives 3 and 5
    // gives 1. For edge 0 the order below is 0, 2, 1, 3.
    const int e = ((preferredEdge % 4) + 4) % 4;
    const std::array<int, 4> edges{e, (e + 2) % 4, (e + 1) % 4, (e + 3) % 4};

    for (const int edge : edges) {
        const bool vertical = edge == 0 || edge == 2; // the window stands left or right: p runs up the side
        // p is the middle of the window's side, and the scan runs from touching one end of the
        // target to touching the other. With heights 190 and 40 and a centre at -300, p goes from
        // -415 to -185.
        const double from = vertical ? centre.y() - (h0 + h1) / 2 : centre.x() - (w0 + w1) / 2;
        const double to = vertical ? centre.y() + (h0 + h1) / 2 : centre.x() + (w0 + w1) / 2;
        auto origin = [&](double p) -> QPointF {
            switch (edge) {
            case 0: return {x1 - w0, p - h0 / 2};
            case 1: return {p - w0 / 2, y1 - h0};
            case 2: return {x1 + w1, p - h0 / 2};
            default: return {p - w0 / 2, y1 + h1};
            }
        };
        auto anchor = [&](double p) -> QPointF {
            switch (edge) {
            case 0: return {x1, p};
            case 1: return {p, y1};
            case 2: return {x1 + w1, p};
            default: return {p, y1 + h1};
            }
        };
        // A position has to be strictly nearer than the start of the scan, so the first one is not
        // chosen, and of two equally near the earlier stays. In the example above, -305 and -295
        // are both 5 off, and -305 wins.
        float best = distanceBetween(anchor(from), centre);
        std::optional<QPointF> result;
        for (double p = from; p <= to; p += kScanStep) {
            const QRectF candidate(origin(p), QSizeF(w0, h0));
            // The intersection equals the candidate when all of it is visible; positions partly
            // off the screen are passed over.
            if (v.intersected(candidate) != candidate)
                continue;
            const float distance = distanceBetween(anchor(p), centre);
            if (distance < best) {
                best = distance;
                result = candidate.topLeft();
                // Above the target the scan stops early, so the window stands towards the target's
                // left end. If the second position fits, the two overlap by just 10 across.
                if (edge == 3)
                    break;
            }
        }
        // The first edge with a fitting position wins, even if a later one would be nearer. The
        // whole rectangle is turned back, as the point alone is its lower corner here.
        if (result)
            return turnedOver(QRectF(*result, QSizeF(w0, h0))).topLeft();
    }
    return window.topLeft();
}

double OnboardingWindowController::moveDuration(const QPointF& from, const QPointF& to, const QSizeF& screen)
{
    const double shorter = std::min(screen.width(), screen.height());
    // An empty size would lead to a division by zero; 0 seconds makes the window jump instead.
    if (shorter <= 0)
        return 0;
    const double longer = std::max(screen.width(), screen.height());
    // On 1920 by 1080 the ratio 1.78 raises the speed to about 1333 points a second, so 400 points
    // take 0.3 seconds.
    return distanceBetween(from, to) / ((longer / shorter) * kPointsPerSecond);
}

void OnboardingWindowController::moveWindowWithAnimationToPoint(const QPoint& point)
{
    const QScreen* screen = mainScreen();
    const double seconds = moveDuration(pos(), point, screen ? QSizeF(screen->geometry().size()) : QSizeF());
    // Two animations must not drive the position together. Stopping the old one also deletes it,
    // and the new one begins at pos(), wherever the glide was cut off.
    if (m_animation)
        m_animation->stop();
    m_movingTo = point;
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(int(std::lround(seconds * 1000)));
    animation->setStartValue(pos());
    animation->setEndValue(point);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
