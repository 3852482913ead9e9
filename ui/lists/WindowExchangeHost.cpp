/*
 * Answers the questions that the export, print and project-file code has about the main window,
 * mostly by forwarding them to the window controller, the project list and the alert presenter. It
 * keeps no copy of the selection or of a quadrant's items, so a call reports what the window holds
 * at that moment. A quadrant without a controller or a missing project gives an empty result, or
 * white for a colour. For the save location, a chooser passed in at construction takes the place
 * of the file dialog.
 */
#include "ui/lists/WindowExchangeHost.h"

#include "model/TODOList.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/lists/DesktopProjectFilePanels.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/main/ItemLists.h"
#include "ui/main/MainWindowController.h"

#include <QFileDialog>

// Both references are kept for the host's whole life, so the window and the list must outlive it.
WindowExchangeHost::WindowExchangeHost(MainWindowController& window, NSTableProjects& list,
                                       ChooseSaveLocation chooseSaveLocation)
    : m_window(window), m_list(list), m_chooseSaveLocation(std::move(chooseSaveLocation)), m_printHost(window)
{
}

// ---- What the window shows ----------------------------------------------------------------------------

TODOList* WindowExchangeHost::selectedProject() const
{
    return m_window.getSelectedProject();
}

int WindowExchangeHost::activeQuadrant() const
{
    return m_window.activeQuadrant();
}

QList<TODOItem*> WindowExchangeHost::arrangedItems(int quadrant) const
{
    const ArrayController* items = m_window.controllerForQuadrant(quadrant);
    return items ? ItemLists::arrangedItems(*items) : QList<TODOItem*>();
}

QList<TODOItem*> WindowExchangeHost::selectedItems(int quadrant) const
{
    const ArrayController* items = m_window.controllerForQuadrant(quadrant);
    return items ? ItemLists::selectedItems(*items) : QList<TODOItem*>();
}

QString WindowExchangeHost::quadrantName(int quadrant) const
{
    const TODOList* project = selectedProject();
    // The sign is tested before the cast: -1 as unsigned would become a huge quadrant number.
    return project && quadrant >= 0 ? project->nameForQuadrant(unsigned(quadrant)) : QString();
}

// The quadrant's rows stand on a lighter tint of its colour.
QColor WindowExchangeHost::quadrantColor(int quadrant) const
{
    const TODOList* project = selectedProject();
    const QStringList colors = project ? QStringList{project->colorFirstQuadrant(), project->colorSecondQuadrant(),
                                                     project->colorThirdQuadrant(), project->colorFourthQuadrant()}
                                       : QStringList();
    // Without a project the list is empty, so the one bounds check covers that case as well as a
    // quadrant such as 4.
    const QString text = quadrant >= 0 && quadrant < colors.size() ? colors[quadrant] : QString();
    const QColor tint = ValueTransformerRegistry::shared()
                            .transformedValue(QStringLiteral("StringToLighterColorTransformer"), text)
                            .value<QColor>();
    // A value that holds no colour converts to an invalid QColor, and the rows then stand on
    // white.
    return tint.isValid() ? tint : QColor(Qt::white);
}

// ---- Telling and asking the user ----------------------------------------------------------------------

void WindowExchangeHost::setStatusBarMessage(const QString& message)
{
    m_window.setStatusBarMessage(message);
}

int WindowExchangeHost::runAlert(const Utils::Alert& alert)
{
    return m_window.services().alerts->runModal(DesktopProjectFilePanels::alertFrom(alert));
}

QString WindowExchangeHost::chooseSaveLocation(const SavePanel& panel)
{
    if (m_chooseSaveLocation)
        return m_chooseSaveLocation(panel);
    QFileDialog dialog(&m_window, panel.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::FileName, panel.nameFieldLabel);
    if (!panel.fileType.isEmpty()) {
        // For the type "csv" the filter is "(*.csv)", and a name typed as "report" comes back as
        // "report.csv".
        dialog.setNameFilter(QStringLiteral("(*.%1)").arg(panel.fileType));
        dialog.setDefaultSuffix(panel.fileType);
    }
    dialog.selectFile(panel.proposedName);
    // An empty string tells the caller that no place was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// ---- The project list ---------------------------------------------------------------------------------

QList<TODOList*> WindowExchangeHost::selectedProjects()
{
    QList<TODOList*> projects;
    // The cast is unchecked: it relies on this controller holding projects and nothing else.
    for (ManagedObject* object : m_list.displayProjectsArrayController().selectedObjects())
        projects.append(static_cast<TODOList*>(object));
    return projects;
}

QList<TODOList*> WindowExchangeHost::arrangedProjects()
{
    return m_list.displayedProjects();
}

void WindowExchangeHost::changeFiltersToNormal()
{
    m_window.changeFiltersToNormal();
}

void WindowExchangeHost::updateFilters()
{
    m_window.updateFilters();
}

void WindowExchangeHost::clearAllFilters()
{
    m_list.clearAllFilters();
}
