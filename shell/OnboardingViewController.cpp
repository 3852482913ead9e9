/*
 * Runs the tour as a position in the user defaults plus a panel that shows the step at that
 * position. A button leaves the current step with desconfigStep, moves the stored position, and
 * shows the new step with configStep, which ends in bodyDidFinishLoad and the stepShown signal. No
 * member holds the index, so handlers read it anew and check it against the list before use. The
 * container has to be set before a step is shown, or its view is not found and nothing is framed.
 */
#include "shell/OnboardingViewController.h"

#include "model/OnboardingAnnouncement.h"
#include "platform/Analytics.h"
#include "platform/DesktopLinks.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/OnboardingViewToMoveWindow.h"
#include "shell/OnboardingWindowController.h"
#include "shell/OverlayView.h"
#include "ui/main/OnboardingContainer.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

const QString OnboardingViewController::kCurrentStepKey = QStringLiteral("STATE_TUTORIAL");

// The labels, buttons and browser are made without a parent; the layout on m_background hands them
// to that widget, which this panel owns.
OnboardingViewController::OnboardingViewController(UserDefaults& defaults, AlertPresenter& alerts, Scheduler& scheduler,
                                                   const QString& stepsPath, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_alerts(alerts), m_scheduler(scheduler),
      m_steps(OnboardingStep::load(stepsPath)), m_titleTextField(new QLabel), m_bodyWebView(new QTextBrowser),
      m_button(new QPushButton(QStringLiteral("Next"))), m_backButton(new QPushButton(QStringLiteral("Back"))),
      m_skip(new QPushButton(QStringLiteral("Skip"))), m_closeButton(new QToolButton)
{
    setObjectName(QStringLiteral("onboardingView"));
    setAccessibleName(QStringLiteral("Welcome Tutorial"));
    resize(kWidth, kHeight);

    m_titleTextField->setObjectName(QStringLiteral("titleTextField"));
    QFont titleFont = m_titleTextField->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_titleTextField->setFont(titleFont);
    m_titleTextField->setAlignment(Qt::AlignCenter);
    m_titleTextField->setWordWrap(true);

    // The body is the program's own text: links in it open in the user's browser, the body stays.
    m_bodyWebView->setObjectName(QStringLiteral("bodyWebView"));
    m_bodyWebView->setAccessibleName(QStringLiteral("Step"));
    // With openLinks off, a click still emits anchorClicked but loads nothing; otherwise the
    // linked page would replace the step's text.
    m_bodyWebView->setOpenLinks(false);
    m_bodyWebView->setFrameShape(QFrame::NoFrame);
    // bodyDidFinishLoad makes the panel as high as the text, so no scrolling is needed, and no bar
    // can narrow the viewport whose width the text is measured at.
    m_bodyWebView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyWebView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyWebView->setContextMenuPolicy(Qt::NoContextMenu);
    m_bodyWebView->viewport()->setAutoFillBackground(false);
    m_bodyWebView->setAttribute(Qt::WA_TranslucentBackground);
    connect(m_bodyWebView, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { DesktopLinks::open(url); });

    m_button->setObjectName(QStringLiteral("button"));
    m_button->setDefault(true);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_skip->setObjectName(QStringLiteral("skip"));
    connect(m_button, &QPushButton::clicked, this, &OnboardingViewController::nextStep);
    connect(m_backButton, &QPushButton::clicked, this, &OnboardingViewController::backStep);
    connect(m_skip, &QPushButton::clicked, this, &OnboardingViewController::skipStep);

    // The background moves the window; the close button keeps its place at the top left.
    m_background = new OnboardingViewToMoveWindow(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addStretch();
    buttons->addWidget(m_skip);
    buttons->addWidget(m_button);
    auto* layout = new QVBoxLayout(m_background);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(m_titleTextField);
    layout->addWidget(m_bodyWebView, 1);
    layout->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_background);

    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    // The button is in no layout, so its parent, size and place are set by hand. It has to lie
    // above the background, which fills the panel and would otherwise take its clicks.
    m_closeButton->setParent(this);
    m_closeButton->adjustSize();
    const int side = m_closeButton->width();
    m_closeButton->move(side / 2, side / 2);
    m_closeButton->raise();
    connect(m_closeButton, &QToolButton::clicked, this, [this] { end(false); });

    NotificationCenter::defaultCenter().addObserver(this, kOnboardingStepAccomplished, [this](const Notification& notice) {
        onboardingStepAccomplished(notice.userInfo.value(kOnboardingStepIDsKey).toStringList());
    });
}

OnboardingViewController::~OnboardingViewController()
{
    // The observer's function captures this, so it has to be gone before the panel is.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The overlay is laid over the main window and is deleted here by hand. If it was destroyed
    // earlier, the QPointer is null and delete does nothing.
    delete m_overlayView;
}

void OnboardingViewController::setContainer(OnboardingContainer* container)
{
    // The old overlay goes first, which also clears the QPointer. With no container, or one
    // without a window, it stays null and steps are shown without a frame.
    delete m_overlayView;
    m_container = container;
    QWidget* window = m_container ? m_container->onboardingWindow() : nullptr;
    if (window) {
        m_overlayView = new OverlayView(window);
        m_overlayView->raise();
    }
}

// ---- The tour ----

void OnboardingViewController::startTutorial()
{
    // Once a tour has started, a later opening may offer to continue; while this flag is set, it
    // would start over without asking.
    OnboardingWindowController::setShowOnStart(m_defaults, false);
    resetTutorial();
    if (!m_steps.isEmpty())
        configStep(0);
}

void OnboardingViewController::continueTutorial()
{
    const int index = currentStep();
    if (index < 0 || index >= m_steps.size()) {
        // The steps changed since the position was kept.
        startTutorial();
        return;
    }
    configStep(index);
}

void OnboardingViewController::resetTutorial()
{
    // Written directly, because setCurrentStep refuses 0 when the list of steps is empty.
    m_defaults.setValue(kCurrentStepKey, 0);
    for (OnboardingStep& step : m_steps)
        step.wasComplete = false;
}

void OnboardingViewController::nextStep()
{
    // Gives activation back to the main window, which a click on the panel may have taken.
    makeContainerKey();
    const int index = currentStep();
    if (index >= 0 && index < m_steps.size()) {
        OnboardingStep& step = m_steps[index];
        // Kept in memory for configStep: coming back to a completed action step finds Next
        // enabled. Skipping or going back does not set it.
        step.wasComplete = true;
        desconfigStep(step);
        // The id is text for matching announcements and a number here; text that is no number is
        // recorded as 0.
        Analytics::recordEvent(QStringLiteral("Onboarding Completed Skip"), {{QStringLiteral("Step"), step.uniqueID.toLongLong()}});
        // After the last step the position goes back to 0, so the next opening starts afresh
        // instead of offering to continue at the end.
        if (!step.hasNext) {
            resetTutorial();
            Q_EMIT windowCloseRequested();
            return;
        }
    }
    next();
}

void OnboardingViewController::backStep()
{
    makeContainerKey();
    const int index = currentStep();
    if (index >= 0 && index < m_steps.size())
        desconfigStep(m_steps.at(index));
    back();
}

void OnboardingViewController::skipStep()
{
    // Steps without an action are not skipped. A required step is held by its hidden Skip button;
    // this test looks at hasAction alone.
    const int index = currentStep();
    if (index < 0 || index >= m_steps.size() || !m_steps.at(index).hasAction)
        return;
    if (!showActionDescription(m_steps.at(index).actionDescription))
        return;
    // The position is read again because it may have changed while the question was open. The step
    // left is the one current now, not the one asked about.
    const int now = currentStep();
    if (now >= 0 && now < m_steps.size()) {
        desconfigStep(m_steps.at(now));
        next();
    }
}

bool OnboardingViewController::showActionDescription(const QString& description)
{
    Alert question;
    question.message = QStringLiteral("Do you want to skip this step?");
    question.informativeText = description;
    question.buttons = {QStringLiteral("Yes"), QStringLiteral("No, go back")};
    return m_alerts.runModal(question) == AlertPresenter::kFirstButton;
}

bool OnboardingViewController::end(bool force)
{
    // The question comes before any change, so a refusal leaves the step and its frame as they
    // were. On finishing, the stored position is not touched, and a later opening can go on from
    // there.
    if (!force) {
        Alert question;
        question.style = Alert::Style::Warning;
        question.message = QStringLiteral("Finish tutorial now?");
        question.informativeText = QStringLiteral("You can run the tutorial in Help -> Start Welcome Tutorial");
        question.buttons = {QStringLiteral("Finish"), QStringLiteral("Continue with tutorial now")};
        if (m_alerts.runModal(question) != AlertPresenter::kFirstButton)
            return false;
    }
    const int index = currentStep();
    if (index >= 0 && index < m_steps.size())
        desconfigStep(m_steps.at(index));
    Q_EMIT windowCloseRequested();
    return true;
}

void OnboardingViewController::makeContainerKey()
{
    if (QWidget* window = m_container ? m_container->onboardingWindow() : nullptr)
        window->activateWindow();
}

// ---- The position ----

int OnboardingViewController::currentStep() const
{
    // The stored number is returned unchecked. It can lie outside the list when the steps have
    // changed since it was written, so callers test it before indexing.
    return int(m_defaults.integerValue(kCurrentStepKey));
}

void OnboardingViewController::setCurrentStep(int index)
{
    if (index >= 0 && index < m_steps.size())
        m_defaults.setValue(kCurrentStepKey, index);
}

int OnboardingViewController::nextCurrentStep()
{
    // With 5 steps, 3 becomes 4, while 4 stays 4 and next() shows the last step again. A stored 7
    // is returned unchanged and next() ignores it. An empty list gives a limit of -1, so 0 stays
    // 0.
    const int index = currentStep();
    if (index < m_steps.size() - 1) {
        setCurrentStep(index + 1);
        return index + 1;
    }
    return index;
}

int OnboardingViewController::backCurrentStep()
{
    // 1 becomes 0, and 0 stays 0, so going back from the first step shows it again.
    const int index = currentStep();
    if (index >= 1) {
        setCurrentStep(index - 1);
        return index - 1;
    }
    return index;
}

void OnboardingViewController::next()
{
    const int index = nextCurrentStep();
    // A kept position past the last step (the steps changed) shows nothing.
    if (index >= 0 && index < m_steps.size())
        configStep(index);
}

void OnboardingViewController::back()
{
    const int index = backCurrentStep();
    if (index >= 0 && index < m_steps.size())
        configStep(index);
}

// ---- Showing and leaving a step ----

void OnboardingViewController::configStep(int index)
{
    // The index must be valid: at() does not tolerate one outside the list, and the callers check
    // it first.
    const OnboardingStep& step = m_steps.at(index);
    m_titleTextField->setText(step.title);
    m_bodyWebView->setHtml(step.body);
    // An optional action step shows Skip with Next disabled; a required one hides Skip too,
    // leaving the announcement to enable Next. A step without an action hides Skip and enables
    // Next.
    m_skip->setHidden(!step.hasAction || step.isRequired);
    m_button->setEnabled(!step.hasAction || step.wasComplete);
    m_backButton->setHidden(index == 0);
    m_button->setText(step.hasNext ? QStringLiteral("Next") : QStringLiteral("End"));
    QWidget* view = viewWithIdentifier(step.nextViewID);
    // A step without a view leaves the overlay untouched, so desconfigStep must already have taken
    // off the frame of the step before.
    if (view && m_overlayView) {
        m_overlayView->raise();
        m_overlayView->setOverlayView(view);
    }
    // Parked for bodyDidFinishLoad, which passes it on with stepShown. That is called directly,
    // since setHtml has filled the document by the time it returns.
    m_currentView = view;
    bodyDidFinishLoad();
}

void OnboardingViewController::desconfigStep(const OnboardingStep& step)
{
    // Looked up again by name, because m_currentView was cleared as soon as the step had been
    // shown.
    QWidget* view = viewWithIdentifier(step.nextViewID);
    if (view && m_overlayView)
        m_overlayView->setOverlayView(nullptr);
    // Back to the base size, so the next step is not laid out from the height of this one.
    window()->resize(kWidth, kHeight);
}

// The panel takes the height its body needs.
void OnboardingViewController::bodyDidFinishLoad()
{
    // Laid out now, also while the panel is not shown yet.
    layout()->activate();
    // The outer layout has to run first: it gives the background its size, from which the inner
    // layout then sizes the browser.
    m_background->layout()->activate();
    QTextDocument* body = m_bodyWebView->document();
    // The height depends on where lines wrap, so the width is set before the document is measured.
    body->setTextWidth(m_bodyWebView->viewport()->width());
    const int bodyHeight = int(body->documentLayout()->documentSize().height());
    // The bracket is what title, buttons and margins take. With a panel 190 high and a browser of
    // 110, that is 80; a body of 150 then makes the panel 230 high.
    const int height = bodyHeight + (this->height() - m_bodyWebView->height());
    window()->resize(window()->width(), height);
    // Sent after the resize, because the window controller places the window by its current frame
    // and needs the final height.
    Q_EMIT stepShown(m_currentView);
    m_currentView = nullptr;
}

QWidget* OnboardingViewController::viewWithIdentifier(const QString& identifier) const
{
    // A null result is normal and means that the step frames nothing.
    return m_container && !identifier.isEmpty() ? m_container->onboardingViewWithIdentifier(identifier) : nullptr;
}

void OnboardingViewController::onboardingStepAccomplished(const QStringList& stepIDs)
{
    const int index = currentStep();
    // Ids of other steps have no effect and are not remembered: an action done before its step is
    // shown has to be announced again.
    if (index >= 0 && index < m_steps.size() && stepIDs.contains(m_steps.at(index).uniqueID))
        m_button->setEnabled(true);
    // Runs for announcements of other steps too, since what the user did may have moved the framed
    // view. The second's wait lets the main window settle; the overlay is tested inside because it
    // may be gone by then.
    m_scheduler.callAfter(std::chrono::milliseconds(kRepositionDelayMs), this, [this] {
        Q_EMIT repositionRequested();
        if (m_overlayView)
            m_overlayView->update();
    });
}

void OnboardingViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(Qt::white);
    // A pen 1 wide is centred on its path, so the half-point inset keeps the line inside. At a
    // width of 275 the path runs from 0.5 to 274.5 and the line covers 0 to 275.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
