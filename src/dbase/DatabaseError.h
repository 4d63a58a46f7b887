// The one error kind of the table engine. Every engine failure raises it, with a message
// that names the file (where there is one) and what went wrong, and a kind for callers that
// act on the failure (tell the user another program holds the table, offer a rebuild...)
// rather than on its words.
#pragma once

#include <stdexcept>
#include <string>

namespace dbase {

enum class ErrorKind {
  kIo,           // the system failed a read, write, lock or other file operation
  kCorrupt,      // a file is damaged, truncated or not of the format it should be
  kLocked,       // another open, in this program or another, holds the table or the record
  kNotFound,     // a file, field or tag that is not there
  kBadArgument,  // a request the engine refuses: a bad name, value or expression, or one the
                 // table's access or state does not allow
};

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, ErrorKind kind = ErrorKind::kIo)
      : std::runtime_error(message), kind_(kind) {}

  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// Builds the usual "<file>: <fault>" message.
inline DatabaseError FileError(const std::string& path, const std::string& fault, ErrorKind kind) {
  return DatabaseError(path + ": " + fault, kind);
}

}  // namespace dbase
