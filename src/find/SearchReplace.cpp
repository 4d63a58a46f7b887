/*
 * Reads a search value and a replacement for one field's type, then walks the whole table and
 * writes the replacement into each record whose field equals the search value. ReadReplaceValues
 * must run first: it checks both texts and turns them into the stored forms (Windows-1252 text
 * with a-z upper-cased for the search, Julian days for dates) that ReplaceMatches compares
 * against. SearchAndReplace wraps the walk: it reopens the table exclusively, drops the sort tag,
 * ends a running search, calls ReplaceMatches, then rebuilds the sort order and reopens the table
 * shared before each return.
 */
#include "find/SearchReplace.h"

#include <algorithm>

#include "dbase/DatabaseError.h"
#include "find/SearchCriteria.h"
#include "store/CollectionTable.h"
#include "store/FieldTable.h"
#include "store/Windows1252.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the ASCII letters a-z change; every other byte is returned as it is, including Windows-1252
// letters above 127, so "é" and "É" stay different.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the whole field, not a part of it: std::equal with both ranges is false when the
// lengths differ, so a search for "ROMA" does not match "Roman". Only the field's bytes are
// upper-cased here, so `upper` must already be upper-cased, as ReadReplaceValues leaves it.
bool EqualUpper(std::string_view field, const std::string& upper) {
  return std::equal(field.begin(), field.end(), upper.begin(), upper.end(),
                    [](char f, char u) { return UpperAscii(f) == u; });
}

}  // namespace

// Both texts are trimmed before they are read. For numbers and dates the search value is checked
// before the replacement, while for text the replacement is checked first. The first value that
// fails decides the error, and in_replacement tells which box to fix.
std::variant<ReplaceValues, ValueError> ReadReplaceValues(int field, const QString& search,
                                                          const QString& replacement,
                                                          const QString& field_title,
                                                          const store::DateDisplay& dates) {
  ReplaceValues values;
  values.field = field;
  values.type = store::FieldByNumber(field).type;
  const QString find = search.trimmed();
  const QString put = replacement.trimmed();
  switch (values.type) {
    case 'N': {
      const std::optional<double> wanted = ReadPlainNumber(find);
      if (!wanted) return ValueError{u"Invalid search value entered.  Please correct."_s, false};
      const std::optional<double> number = ReadPlainNumber(put);
      if (!number) {
        return ValueError{u"Invalid replacement value entered.  Please correct."_s, true};
      }
      values.search_number = *wanted;
      values.replacement_number = *number;
      return values;
    }
    case 'D': {
      // An untouched mask such as "/  /" is taken as no date and is never handed to Parse, so it
      // gets the invalid-date error.
      const std::optional<QDate> wanted = IsEmptyDate(find) ? std::nullopt : dates.Parse(find);
      if (!wanted) return ValueError{u"Invalid search date entered.  Please correct."_s, false};
      const std::optional<QDate> date = IsEmptyDate(put) ? std::nullopt : dates.Parse(put);
      if (!date) return ValueError{u"Invalid replacement date entered.  Please correct."_s, true};
      // Kept as Julian days, the form that ReplaceMatches compares with the result of
      // table.GetDate.
      values.search_date = static_cast<int32_t>(wanted->toJulianDay());
      values.replacement_date = static_cast<int32_t>(date->toJulianDay());
      return values;
    }
    default: {
      if (std::optional<QString> refused = store::UnstorableTextMessage(put, field_title)) {
        return ValueError{*refused, true};
      }
      // A search text the table cannot hold matches no record; it is refused all the same, so
      // the user learns why nothing was found.
      if (std::optional<QString> refused = store::UnstorableTextMessage(find, field_title)) {
        return ValueError{*refused, false};
      }
      // Only the search text is upper-cased, to suit EqualUpper; the replacement is stored exactly
      // as it was typed, apart from the trimmed blanks.
      values.search_text = *store::ToWindows1252(find);
      std::transform(values.search_text.begin(), values.search_text.end(),
                     values.search_text.begin(), UpperAscii);
      values.replacement_text = *store::ToWindows1252(put);
      return values;
    }
  }
}

ReplaceCounts ReplaceMatches(dbase::Table& table, const ReplaceValues& values,
                             const ConfirmChange& confirm, const ShowCounts& show) {
  // Both field indexes are looked up by name once, before the walk starts. Field number 1 supplies
  // the text that is passed to `confirm`.
  const int field = table.FieldIndex(store::FieldByNumber(values.field).name);
  const int country = table.FieldIndex(store::FieldByNumber(1).name);
  ReplaceCounts counts;
  // IsEmpty is tested on every pass, so a table without records ends the loop at once.
  for (table.First(); !table.IsEmpty() && !table.eof(); table.Next()) {
    bool match = false;
    switch (values.type) {
      case 'N':
        match = table.GetNumber(field) == values.search_number;
        break;
      case 'D':
        match = table.GetDate(field) == values.search_date;
        break;
      default:
        match = EqualUpper(table.GetText(field), values.search_text);
        break;
    }
    if (match) {
      ++counts.found;
      // A match always counts as found but only counts as changed once it has been written. For
      // example, 10 records with 3 matches, where the user declines 1 of them, end with processed
      // 10, found 3 and changed 2.
      if (!confirm || confirm(store::FromWindows1252(table.GetText(country)))) {
        // Each change is edited and posted on its own. Any exception cancels the open edit before
        // it is rethrown, and the changes posted earlier remain.
        table.Edit();
        try {
          switch (values.type) {
            case 'N':
              table.SetNumber(field, values.replacement_number);
              break;
            case 'D':
              table.SetDate(field, values.replacement_date);
              break;
            default:
              table.SetText(field, values.replacement_text);
              break;
          }
          table.Post();
        } catch (...) {
          table.Cancel();
          throw;
        }
        ++counts.changed;
      }
    }
    // Counted and shown after every record, whether or not it matched.
    ++counts.processed;
    if (show) show(counts);
  }
  return counts;
}

ReplaceOutcome SearchAndReplace(store::Workspace& workspace, store::Dialogs& dialogs,
                                const ReplaceValues& values, const ConfirmChange& confirm,
                                const ShowCounts& show, ReplaceCounts* counts) {
  const QString path = workspace.current_database_path();
  const auto reopen_shared = [&workspace] {
    workspace.CloseTable();
    workspace.OpenTable(dbase::OpenAccess::kShared);
    workspace.SetViewerOptions();
  };
  workspace.CloseTable();
  // The table is closed before the in-use test. When the file is in use, the table is reopened
  // shared, *counts is left as it was and nothing is edited.
  if (store::DBaseInUse(path)) {
    reopen_shared();
    dialogs.ShowMessage(u"Error"_s, kReplaceInUseMessage, store::MessageIcon::kError);
    return ReplaceOutcome::kInUse;
  }

  store::WaitCursor wait(dialogs);
  // Record order, with the sort tag gone: a changed value must not move its record ahead of
  // the walk, nor may the tag be kept up record by record.
  const std::string index = workspace.index_name();
  workspace.set_index_name({});
  try {
    workspace.OpenTable(dbase::OpenAccess::kExclusive);
    dbase::Table& table = *workspace.MyTable();
    if (store::HasTag(table, store::kSortTagName)) {
      table.DeleteIndex(std::string(store::kSortTagName));
    }
  } catch (const dbase::DatabaseError&) {
    // The old index name is put back before the shared reopen, so the sort tag stays in use when
    // the exclusive open or the tag's removal fails.
    workspace.set_index_name(index);
    reopen_shared();
    wait.End();
    dialogs.ShowMessage(u"Error"_s, kReplaceFailedMessage, store::MessageIcon::kError);
    return ReplaceOutcome::kFailed;
  }
  workspace.SetViewerOptions();
  const bool search_was_on = workspace.search_on();
  if (search_was_on) {
    // Every record is looked at, not only those in view; the table stays exclusive.
    workspace.DisableEndSearch();
  }

  bool failed = false;
  dbase::Table& table = *workspace.MyTable();
  // The viewer is told once, when the table is shared again.
  table.DisableControls();
  // *counts is written only when ReplaceMatches returns; after a DatabaseError it keeps whatever
  // the caller put there.
  try {
    *counts = ReplaceMatches(table, values, confirm, show);
  } catch (const dbase::DatabaseError&) {
    // The changes posted so far stay; the tag is made anew below all the same.
    failed = true;
  }
  // Controls and the search come back after a caught DatabaseError just as after a finished walk.
  table.EnableControls();
  if (search_was_on) workspace.EnableEndSearch();
  workspace.CloseTable();
  try {
    // The tag is rebuilt from the stored sort expression while the table is closed, and its name
    // is set as the index name before the table is shared again.
    workspace.set_index_name(store::ApplySortOrder(path, workspace.sort_expression()));
  } catch (const dbase::DatabaseError&) {
    failed = true;
  }
  reopen_shared();
  if (failed) {
    // The wait cursor ends before the message box is shown.
    wait.End();
    dialogs.ShowMessage(u"Error"_s, kReplaceFailedMessage, store::MessageIcon::kError);
    return ReplaceOutcome::kFailed;
  }
  return ReplaceOutcome::kDone;
}

}  // namespace find
