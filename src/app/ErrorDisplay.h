// The application's default error display: an error that no command handled itself is shown
// to the user in an "Error" box, and the program carries on.
#pragma once

#include <QString>
#include <exception>

#include "store/Dialogs.h"

namespace app {

// The text the user sees for `error`: the engine's own message for a database error, the
// message of any other standard exception, and a general sentence for anything else.
QString ErrorText(const std::exception_ptr& error);

// Shows `error` captioned "Error".
void ShowUncaughtError(store::Dialogs& dialogs, const std::exception_ptr& error);

}  // namespace app
