/*
 * Rethrows a captured exception so its type, tried most specific first, picks the text shown to
 * the user, and shows that text in an error box.
 */
#include "app/ErrorDisplay.h"

#include "dbase/DatabaseError.h"
#include "store/CollectionTable.h"

namespace app {

QString ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const dbase::DatabaseError& e) {
    return store::ErrorText(e);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  // Reached only when the exception is neither a database error nor a standard exception.
  return QStringLiteral("An unexpected error occurred.  The last command was not completed.");
}

void ShowUncaughtError(store::Dialogs& dialogs, const std::exception_ptr& error) {
  dialogs.ShowMessage(QStringLiteral("Error"), ErrorText(error), store::MessageIcon::kError);
}

}  // namespace app
