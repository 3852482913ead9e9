#pragma once

#include "shell/OnboardingStep.h"
#include "shell/OverlayView.h"

#include <QPointer>
#include <QWidget>

class AlertPresenter;
class OnboardingContainer;
class QLabel;
class QPushButton;
class QTextBrowser;
class QToolButton;
class Scheduler;
class UserDefaults;

// The welcome tutorial's panel: one step at a time, a title and a body, with Next (End on the last
// step), Back and Skip, and a blue frame around the main window's view that the step talks about.
// A step that asks the user to do something keeps Next disabled until a view of the main window
// announces that it was done (kOnboardingStepAccomplished). The position in the tour is kept in
// the user default "STATE_TUTORIAL", so the tour can go on at a later start.
class OnboardingViewController : public QWidget
{
    Q_OBJECT
public:
    static const QString kCurrentStepKey; // "STATE_TUTORIAL"
    static constexpr int kWidth = 275;
    static constexpr int kHeight = 190;
    static constexpr int kRepositionDelayMs = 1000;

    OnboardingViewController(UserDefaults& defaults, AlertPresenter& alerts, Scheduler& scheduler,
                             const QString& stepsPath = QStringLiteral(":/quexel/OnboardingSteps.json"),
                             QWidget* parent = nullptr);
    ~OnboardingViewController() override;

    const QList<OnboardingStep>& steps() const { return m_steps; }
    // The window the tour is laid over; the highlight is laid over it anew.
    void setContainer(OnboardingContainer* container);
    OnboardingContainer* container() const { return m_container; }
    OverlayView* overlayView() const { return m_overlayView; }

    // From the first step, every step not completed.
    void startTutorial();
    // At the kept step; from the first step when the kept step is past the last one.
    void continueTutorial();
    void resetTutorial();

    void nextStep();
    void backStep();
    void skipStep();
    // Ends the tour (asking first unless forced) and keeps the position; false when the user
    // chose to go on.
    bool end(bool force);

    // The kept position: setCurrentStep keeps only an index of a step; the others move it by one
    // within the steps and return it.
    int currentStep() const;
    void setCurrentStep(int index);
    int nextCurrentStep();
    int backCurrentStep();

    QLabel* titleTextField() const { return m_titleTextField; }
    QTextBrowser* bodyWebView() const { return m_bodyWebView; }
    QPushButton* button() const { return m_button; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* skip() const { return m_skip; }
    QToolButton* closeButton() const { return m_closeButton; }

Q_SIGNALS:
    // A step is shown and its body laid out: the view it frames, or none.
    void stepShown(QWidget* view);
    // Something in the main window may have moved: the panel's window may follow.
    void repositionRequested();
    // The tour ended: the panel's window closes.
    void windowCloseRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void configStep(int index);
    void desconfigStep(const OnboardingStep& step);
    void bodyDidFinishLoad();
    void next();
    void back();
    bool showActionDescription(const QString& description);
    void onboardingStepAccomplished(const QStringList& stepIDs);
    QWidget* viewWithIdentifier(const QString& identifier) const;
    void makeContainerKey();

    UserDefaults& m_defaults;
    AlertPresenter& m_alerts;
    Scheduler& m_scheduler;
    QList<OnboardingStep> m_steps;
    OnboardingContainer* m_container = nullptr;
    QPointer<OverlayView> m_overlayView;
    QPointer<QWidget> m_currentView; // framed by the step being shown, until its body has loaded

    QWidget* m_background;
    QLabel* m_titleTextField;
    QTextBrowser* m_bodyWebView;
    QPushButton* m_button;
    QPushButton* m_backButton;
    QPushButton* m_skip;
    QToolButton* m_closeButton;
};
