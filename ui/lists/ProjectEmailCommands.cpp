/*
 * Builds the quadrant submenu and passes each e-mail command to an EmailExport made for that one
 * call, so no export state is kept here between commands.
 */
#include "ui/lists/ProjectEmailCommands.h"

#include "exchange/EmailExport.h"
#include "ui/lists/WindowExchangeHost.h"

#include <QMenu>

ProjectEmailCommands::ProjectEmailCommands(WindowExchangeHost& host, EmailHandOver& handOver, UserDefaults& defaults,
                                           QObject* parent)
    : QObject(parent), m_host(host), m_handOver(handOver), m_defaults(defaults)
{
}

void ProjectEmailCommands::addToFileMenu(QMenu* fileMenu)
{
    fileMenu->addSeparator();
    QMenu* quadrants = fileMenu->addMenu(QStringLiteral("E-mail Quadrant"));
    quadrants->setObjectName(QStringLiteral("emailQuadrantMenu"));
    // Quadrants count from 0 in code but from 1 in titles and object names: "Quadrant 3" passes 2.
    // The lambda copies the loop variable, which is gone by the time an action fires.
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        quadrants->addAction(QStringLiteral("Quadrant %1").arg(quadrant + 1), this, [this, quadrant] {
            emailFromQuadrant(quadrant);
        })->setObjectName(QStringLiteral("emailQuadrant%1Action").arg(quadrant + 1));
}

void ProjectEmailCommands::emailCurrentList()
{
    // The host is passed twice because it fills two of the exporter's parameters.
    EmailExport(m_host, m_host, m_handOver, m_defaults).emailCurrentList();
}

void ProjectEmailCommands::emailFromQuadrant(int quadrant)
{
    EmailExport(m_host, m_host, m_handOver, m_defaults).emailFromQuadrant(quadrant);
}

void ProjectEmailCommands::emailSelectedItems()
{
    EmailExport(m_host, m_host, m_handOver, m_defaults).emailSelectedItems();
}
