#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class AlertPresenter;
class OnboardingContainer;
class OnboardingViewController;
class QPropertyAnimation;
class QScreen;
class Scheduler;
class UserDefaults;

// The small floating window of the welcome tutorial. It stands above the main window, beside the
// view the current step frames (left of it when the screen has room, else right, below or above),
// and glides from one such view to the next; without a framed view it rests centred across the
// main window, a quarter of the main window's height above its lower edge. Dragging its background
// moves it. Closing it asks whether to end the tour.
class OnboardingWindowController : public QWidget
{
    Q_OBJECT
public:
    static const QString kShowOnStartKey; // "SHOW_ON_START_TUTORIAL"
    // Points a second on a screen as wide as it is high; wider screens are crossed faster.
    static constexpr double kPointsPerSecond = 750;

    // Whether the tour starts from the beginning without asking (yes when never set).
    static bool showOnStart(const UserDefaults& defaults);
    static void setShowOnStart(UserDefaults& defaults, bool showOnStart);

    // The window stands above the container's window; `stepsPath` is the tour's steps file.
    OnboardingWindowController(OnboardingContainer& container, UserDefaults& defaults, AlertPresenter& alerts,
                               Scheduler& scheduler,
                               const QString& stepsPath = QStringLiteral(":/quexel/OnboardingSteps.json"));
    ~OnboardingWindowController() override;

    OnboardingViewController* onboardingViewController() const { return m_onboardingViewController; }
    QWidget* stepView() const { return m_stepView; }

    // Sets the window up at its resting point and starts or continues the tour (once), then
    // shows it.
    void showWindow();
    // From the beginning when show-on-start is set or the tour is at its first step; otherwise
    // the user chooses between starting again and going on (when the kept step still exists).
    void starting();
    // Where the window rests without a framed view, and the move there (at once).
    QPoint initPoint() const;
    void moveWindowToInitPoint();
    // The window follows this view (none: it glides back to its resting point).
    void stepWithView(QWidget* view);
    void reposition();
    // Ends the tour without asking.
    void forceClose();

    // The view's rectangle on the screen.
    static QRectF screenRectEquivalent(const QWidget* view);
    // Where the window (its frame `window`) may stand beside `target` within `visible` without
    // leaving it: edges tried in the order preferred, opposite, then the two others (0 left, 1
    // below, 2 right, 3 above, as seen on the screen); on each, positions 10 points apart, the one
    // whose anchor on the target's side lies nearest its centre (above: the first that comes
    // nearer than where the scan began). The window's own origin when none fits.
    static QPointF pointWhereToShowRect(const QRectF& window, const QRectF& target, int preferredEdge,
                                        const QRectF& visible);
    static float distanceBetween(const QPointF& a, const QPointF& b);
    // Seconds a move takes across a screen of this size.
    static double moveDuration(const QPointF& from, const QPointF& to, const QSizeF& screen);

    void moveWindowWithAnimationToPoint(const QPoint& point);
    // The end of the last move.
    QPoint movingTo() const { return m_movingTo; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    // The screen the main window is on: the tour stands and glides there, beside the views it
    // explains, whichever screen is the primary one.
    const QScreen* mainScreen() const;

    OnboardingContainer& m_container;
    UserDefaults& m_defaults;
    AlertPresenter& m_alerts;
    OnboardingViewController* m_onboardingViewController = nullptr;
    QPointer<QWidget> m_stepView;
    QPointer<QPropertyAnimation> m_animation;
    QPoint m_movingTo;
    bool m_loaded = false;
    bool m_closingByTour = false;
};
