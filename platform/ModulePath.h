#pragma once

#include <QString>

// Where a module of the program is for a program that runs from `programFolder`: in lib/quexel
// beside the bin folder of an installed program; for a program run from the build tree that made
// the module (`buildTree`), where that build put it (`builtPath`). Empty when neither holds: an
// installed program loads no module from outside its installation.
QString modulePath(const QString& programFolder, const QString& fileName, const QString& builtPath,
                   const QString& buildTree);
