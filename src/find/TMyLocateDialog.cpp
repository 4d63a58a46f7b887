/*
 * Keeps the Locate dialog's choices between uses and runs each locate on the workspace's open
 * table. Execute builds the field list, shows TMyLocateDlg with the last request, and stores what
 * the dialog held on closing back in `last`. The dialog's First and Next buttons call back into
 * Locate. FindNext repeats `last` without any dialog, and opens the dialog when no value has been
 * typed yet.
 */
#include "find/TMyLocateDialog.h"

#include <QCollator>
#include <algorithm>

#include "find/TMyLocateDlg.h"
#include "store/FieldTable.h"
#include "ui/WindowLook.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

TMyLocateDialog::TMyLocateDialog(store::Workspace& workspace, store::Dialogs& dialogs,
                                 QWidget* parent)
    : workspace_(workspace), dialogs_(dialogs), parent_(parent) {
  // The first locate of a run defaults to a partial match at the beginning.
  last.match = MatchType::kStart;
}

bool TMyLocateDialog::Execute() {
  dbase::Table* table = workspace_.MyTable();
  if (table == nullptr) {
    dialogs_.ShowMessage(u"Error"_s, u"DataSource does not reference an active DataSet"_s,
                         store::MessageIcon::kError);
    return false;
  }
  // Every field of the collection under the title the user knows it by.
  QList<std::pair<QString, QString>> fields;
  // The loop stops at the table's field count when the table has fewer than kFieldCount fields.
  // Each entry pairs the title shown to the user, with '~' made a blank, and the dBase field name,
  // which is kept as the item's data.
  for (int field = 1; field <= store::kFieldCount && field <= table->field_count(); ++field) {
    QString label = workspace_.settings().database.FieldTitle(field);
    label.replace(u'~', u' ');
    fields.append({label, QString::fromStdString(table->field(field - 1).name)});
  }
  if (sort_fields == SortFields::kByFieldName) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps field-number order among titles that compare equal when case is ignored.
    std::stable_sort(fields.begin(), fields.end(), [&collator](const auto& a, const auto& b) {
      return collator.compare(a.first, b.first) < 0;
    });
  }
  TMyLocateDlg window(
      fields,
      [this](const LocateRequest& request, bool from_first) { return Locate(request, from_first); },
      dialogs_, ui::LookOf(workspace_, ui::kConfigureColors, false), parent_);
  window.SetNextDefault(default_button == DefaultButton::kFindNext);
  window.SetRequest(last);
  window.setWindowTitle(caption);
  const bool found = window.exec() == QDialog::Accepted;
  // Taken even after Cancel, so the next opening shows what was last typed.
  last = window.Request();
  return found;
}

bool TMyLocateDialog::FindNext() {
  if (workspace_.MyTable() == nullptr) {
    dialogs_.ShowMessage(u"Warning"_s, u"DataSource does not refer to an active table!"_s,
                         store::MessageIcon::kWarning);
    return false;
  }
  if (last.value.isEmpty()) {
    // Makes Next the default button of the dialog that FindNext opens.
    default_button = DefaultButton::kFindNext;
    return Execute();
  }
  const bool found = Locate(last, false);
  if (!found && show_messages) {
    dialogs_.ShowMessage(u"Notice"_s, u"No more matches found"_s, store::MessageIcon::kInformation);
  }
  return found;
}

bool TMyLocateDialog::Locate(const LocateRequest& request, bool from_first) {
  dbase::Table* table = workspace_.MyTable();
  if (table == nullptr) return false;
  const store::MiscSettings& misc = workspace_.settings().misc;
  const store::NumberDisplay numbers(misc.numeric_format, misc.currency_format, workspace_.intl());
  LocateOutcome outcome;
  {
    // The wait cursor ends with this scope, before any warning is shown.
    store::WaitCursor wait(dialogs_);
    outcome = LocateRecord(*table, request, from_first, numbers);
  }
  if (outcome == LocateOutcome::kNoSuchField) {
    dialogs_.ShowMessage(u"Warning"_s, u"Field "_s + request.field + u" not found."_s,
                         store::MessageIcon::kWarning);
  }
  return outcome == LocateOutcome::kFound;
}

}  // namespace find
