#pragma once

class QFont;
class QMenu;

// Gives every entry of the menu, and of its submenus at any depth, the font.
void changeMenuFont(QMenu& menu, const QFont& font);
