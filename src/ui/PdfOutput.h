// A PDF file that takes the place of the chosen one only once it is whole. Qt's PDF printer
// writes straight into the file it is given and says nothing when a write fails (a full
// disk), so it is given a scratch file beside the target instead; Finish checks that the
// scratch file holds a complete document and renames it over the target. A failure, or a job
// that never reaches Finish, removes the scratch file and leaves an earlier file of the
// target's name as it was.
#pragma once

#include <QString>
#include <optional>

namespace ui {

class PdfOutput {
 public:
  explicit PdfOutput(QString target);
  // Removes the scratch file unless Finish put it in place.
  ~PdfOutput();
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;

  const QString& target() const { return target_; }
  // The name to give the printer: empty when no scratch file could be made beside the target
  // (Finish then tells why).
  const QString& scratch_path() const { return scratch_; }

  // Once the printer has ended its job and let go of the file. Nothing on success; otherwise
  // why the document could not be saved.
  std::optional<QString> Finish();

  // The message for a PDF that Finish could not save.
  QString NotSavedMessage(const QString& why) const;

 private:
  QString target_;
  QString scratch_;
  QString scratch_error_;  // why no scratch file was made
  bool finished_ = false;
};

// True when `path` holds a whole PDF document: it ends with its end-of-file marker, and the
// cross-reference table stands at the offset the trailer gives (a write lost in the middle
// moves it).
bool IsCompletePdf(const QString& path);

}  // namespace ui
