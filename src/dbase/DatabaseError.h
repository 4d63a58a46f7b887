// The one error kind of the table engine. Every engine failure raises it, with a message
// that names the file (where there is one) and what went wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace dbase {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the usual "<file>: <fault>" message.
inline DatabaseError FileError(const std::string& path, const std::string& fault) {
  return DatabaseError(path + ": " + fault);
}

}  // namespace dbase
