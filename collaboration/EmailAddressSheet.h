#pragma once

class AlertDialog;
class QString;
class QWidget;

// The sheet that asks for a person's e-mail address, where the members panel invites someone and
// an item is given to someone by address: "Email:" with Ok and Cancel, and Ok only while the field
// holds a valid address.
namespace EmailAddressSheet {

// A window-modal sheet on `window`, made once and opened again for each question; the names are
// its own and its field's object names.
AlertDialog* create(QWidget* window, const QString& sheetName, const QString& fieldName);

// Shows the sheet with an empty field, Ok off and the field focused.
void open(AlertDialog& sheet);

} // namespace EmailAddressSheet
