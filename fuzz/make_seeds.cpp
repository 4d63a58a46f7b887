// Writes the starting inputs of every fuzz target, each made by the program's own writers
// (the table engine, the delimited writer, the report file, the page recorder, the settings
// and pick list writers), with a few hand-made variants of forms those writers no longer
// make: dBase III and IV tables with memo files, Windows-1252 lists, the older report file.
//
//   fuzz_seeds DIR     writes DIR/<target>/<name> for every target
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "dbase/DbfFile.h"
#include "dbase/Table.h"
#include "edit/PickLists.h"
#include "quiet_dialogs.h"
#include "reports/PageStream.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportFile.h"
#include "store/CollectionTable.h"
#include "store/FieldTable.h"
#include "store/ProfileFile.h"
#include "store/Settings.h"
#include "transfer/DelimitedWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// Set by main before any Seed call; every seed file is written below it.
fs::path out_dir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates DIR/target when needed, then writes or replaces DIR/target/name.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(out_dir / target);
  fuzz::WriteFile((out_dir / target / name).string(), bytes);
}

std::string FromQt(const QByteArray& bytes) { return bytes.toStdString(); }

// ---- Tables

// A small table of every field kind with records, optionally with index tags; returns the
// path of its .DBF in the scratch folder.
std::string MakeTable(const std::string& name, const std::vector<std::string>& tags) {
  const std::string path = fuzz::ScratchFile(name + ".DBF");
  dbase::Table::Create(path, {dbase::MakeFieldDef("COUNTRY", dbase::FieldKind::kCharacter, 12),
                              dbase::MakeFieldDef("QTY", dbase::FieldKind::kInteger),
                              dbase::MakeFieldDef("VALUE", dbase::FieldKind::kFloat),
                              dbase::MakeFieldDef("BOUGHT", dbase::FieldKind::kDate)});
  const auto table = dbase::Table::Open(path, dbase::OpenAccess::kExclusive);
  // `tags` holds name and expression pairs, e.g. {"BYCOUNTRY", "UPPER(COUNTRY)"} adds one tag.
  for (size_t t = 0; t < tags.size(); t += 2) table->AddIndex(tags[t], tags[t + 1]);
  // Six records, including an empty country and a repeated "Peru", so the seeds hold blank and
  // equal keys.
  const char* countries[] = {"Peru", "Canada", "Ghana", "", "Peru", "Zambia"};
  int k = 0;
  for (const char* country : countries) {
    table->Insert();
    table->SetText(0, country);
    // For k from 0 to 5, QTY runs -3, 4, ..., 32 and VALUE 0, 12.25, ..., 61.25; only even k gets
    // a date, so three records keep a blank date.
    table->SetInteger(1, k * 7 - 3);
    table->SetNumber(2, k * 12.25);
    if (k % 2 == 0) table->SetDate(3, 2450000 + k * 400);
    table->Post();
    ++k;
  }
  // The second record in the current order is deleted, so the seed also carries a deleted record.
  table->First();
  table->Next();
  table->Delete();
  return path;
}

std::string Mdx(const std::string& dbf_path) {
  // Swaps the ".DBF" suffix for ".MDX"; a table without tags gives an empty string.
  return ReadAll(dbf_path.substr(0, dbf_path.size() - 4) + ".MDX");
}

// The engine's table turned into an older dBase table with a memo in field NOTE: the version
// byte, the production-index flag and the field's type changed by hand, and a memo file with
// two memos written after the form of that version. The memo numbers are `memos`, in a field
// as wide as the first of them.
std::pair<std::string, std::string> MemoTable(bool dbase4,
                                              std::initializer_list<const char*> memos) {
  const std::string path = fuzz::ScratchFile(dbase4 ? "MEMO4.DBF" : "MEMO3.DBF");
  // The NOTE field is as wide as the first memo string, so each later string must fit in that
  // width.
  const int width = static_cast<int>(std::string_view(*memos.begin()).size());
  dbase::Table::Create(path, {dbase::MakeFieldDef("NAME", dbase::FieldKind::kCharacter, 10),
                              dbase::MakeFieldDef("NOTE", dbase::FieldKind::kCharacter, width)});
  {
    const auto table = dbase::Table::Open(path, dbase::OpenAccess::kExclusive);
    for (const char* memo : memos) {
      table->Insert();
      table->SetText(0, "Coin");
      table->SetText(1, memo);
      table->Post();
    }
  }
  std::string dbf = ReadAll(path);
  dbf[0] = static_cast<char>(dbase4 ? 0x8B : 0x83);
  dbf[28] = 0;                                // no production index
  dbf[dbase::DbfFile::kHeaderSize + 32 + 11] = 'M';  // the second field descriptor's type
  // Three 512-byte blocks: the header in block 0 and the two memos in blocks 1 and 2.
  std::string dbt(512 * 3, '\0');
  dbt[0] = 3;  // the next free block
  if (dbase4) {
    dbt[20] = 0;
    dbt[21] = 2;  // blocks of 512 bytes
    const std::string texts[] = {"A memo \xE9 of dBase IV", "Bought at the fair"};
    for (int b = 0; b < 2; ++b) {
      const std::string& text = texts[b];
      // The stored length counts the 8-byte block header plus the text, e.g. "Bought at the fair"
      // is 18 bytes, giving 26.
      const uint32_t length = static_cast<uint32_t>(text.size() + 8);
      std::string block = std::string("\xFF\xFF\x08\x00", 4);
      for (int shift = 0; shift < 32; shift += 8) block += static_cast<char>((length >> shift) & 0xFF);
      block += text;
      dbt.replace(static_cast<size_t>(512 * (b + 1)), block.size(), block);
    }
  } else {
    const std::string texts[] = {"A memo of dBase III\x1A\x1A", "Second\r\nline\x1A"};
    // Each text is copied to the start of its block with no length field before it.
    for (int b = 0; b < 2; ++b) dbt.replace(static_cast<size_t>(512 * (b + 1)), texts[b].size(), texts[b]);
  }
  return {dbf, dbt};
}

// Builds the inputs of the dbf and dbase_import targets, each as JoinTwo of the .DBF bytes and the
// second file.
void TableSeeds() {
  const std::string plain = MakeTable("PLAIN", {});
  Seed("dbf", "plain", fuzz::JoinTwo(ReadAll(plain), ""));
  const std::string indexed =
      MakeTable("INDEXED", {"BYCOUNTRY", "UPPER(COUNTRY)", "BYDATE", "DTOS(BOUGHT)+STR(QTY,11)",
                            "BYVALUE", "VALUE"});
  Seed("dbf", "three_tags", fuzz::JoinTwo(ReadAll(indexed), Mdx(indexed)));

  const std::string collection = fuzz::ScratchFile("MASTER.DBF");
  dbase::Table::Create(collection, store::CollectionFieldDefs());
  {
    const auto table = dbase::Table::Open(collection, dbase::OpenAccess::kExclusive);
    // Same tag name and expression as the dbase_import target gives its own collection; only
    // Country is filled in.
    table->AddIndex(std::string(store::kSortTagName), "UPPER(COUNTRY)");
    const char* countries[] = {"Peru", "Canada", "Ghana"};
    for (const char* country : countries) {
      table->Insert();
      table->SetText("Country", country);
      table->Post();
    }
  }
  Seed("dbf", "collection", fuzz::JoinTwo(ReadAll(collection), Mdx(collection)));
  // An empty second part makes the target write an empty SOURCE.DBT.
  Seed("dbase_import", "collection", fuzz::JoinTwo(ReadAll(collection), ""));
  Seed("dbase_import", "plain", fuzz::JoinTwo(ReadAll(plain), ""));
  for (const bool dbase4 : {false, true}) {
    // Memo numbers 1 and 2 point at the two written memos; the third record's field is blank.
    const auto [dbf, dbt] = MemoTable(dbase4, {"         1", "         2", "          "});
    Seed("dbase_import", dbase4 ? "memo_dbase4" : "memo_dbase3", fuzz::JoinTwo(dbf, dbt));
  }
  // A memo number whose block lies far past the end of the memo file.
  const auto [dbf, dbt] = MemoTable(false, {"                  1", "9999999999999999999"});
  Seed("dbase_import", "memo_past_end", fuzz::JoinTwo(dbf, dbt));
}

// ---- Expressions

void ExpressionSeeds() {
  // Each expression becomes one seed file, e1 to e10, covering the functions, operators and string
  // quote forms.
  const char* expressions[] = {
      "UPPER(COUNTRY)",
      "DTOS(BOUGHT)+STR(QTY,11)",
      "IIF(VALUE > 10 .AND. .NOT. QTY < 0, LEFT(COUNTRY, 3), SUBSTR(COUNTRY, 2, 4))",
      "ALLTRIM(LOWER(COUNTRY)) + \"x\" + [y] - 'z'",
      "YEAR(BOUGHT) * 12 + MONTH(BOUGHT) - DAY(CTOD(\"01/02/1997\"))",
      "ROUND(VALUE / 3, 2) ^ 2 <> INT(ABS(-QTY))",
      "AT(\"e\", COUNTRY) >= LEN(TRIM(COUNTRY)) .OR. \"Pe\" $ COUNTRY",
      "VAL(STR(VALUE, 20, 4)) = VALUE .AND. DTOC(BOUGHT) # RTRIM(LTRIM(NOTE))",
      "RIGHT(COUNTRY, 2) + DTOS(BOUGHT + 30) + STR(BOUGHT - BOUGHT)",
      ".T. .AND. .F. .OR. (1 + 2) * 3 > 4",
  };
  int n = 0;
  for (const char* e : expressions) Seed("expression", "e" + std::to_string(++n), e);
}

// ---- Delimited text

void DelimitedSeeds() {
  // A header and two lines written by DelimitedWriter, the last with embedded quotes, a non-ASCII
  // letter and an empty value.
  QByteArray plain;
  transfer::DelimitedWriter::AppendLine({u"Country"_s, u"Year"_s, u"Value"_s}, plain);
  transfer::DelimitedWriter::AppendLine({u"Peru"_s, u"1997"_s, u"12.50"_s}, plain);
  transfer::DelimitedWriter::AppendLine({u"C\u00f4te \"d'Ivoire\""_s, u""_s, u"3"_s}, plain);
  Seed("delimited", "written", FromQt(plain));
  Seed("delimited", "bom", "\xEF\xBB\xBF" + FromQt(plain));
  Seed("delimited", "windows1252",
       "\"Name\",\"Note\"\r\n\"M\xFCnze\",\"a \"\"quoted\"\" \xE9\"\n\"x\"\r\r\n\x1A\"after end\"\r\n");
  // Unquoted values, a space after a comma, a quoted comma, an empty line and a quote left open at
  // the end.
  Seed("delimited", "unquoted", "Country, Year,\"Value\"\nPeru,1997,\"1,5\"\n\n\"open\n");
  QStringList many;
  // One line of 31 values and one line with a single 300-character value.
  for (int i = 0; i < 31; ++i) many << QString::number(i);
  QByteArray wide;
  transfer::DelimitedWriter::AppendLine(many, wide);
  transfer::DelimitedWriter::AppendLine({QString(300, u'x')}, wide);
  Seed("delimited", "wide", FromQt(wide));
}

// ---- Reports

std::string Encoded(const reports::ReportDefinition& definition) {
  // Dereferences the EncodeReport result directly; every definition passed here comes from the
  // report module itself.
  return FromQt(*reports::EncodeReport(definition));
}

// A record of the older report file holding what `definition` holds, after its layout.
std::string LegacyRecord(const reports::ReportDefinition& definition) {
  namespace o = reports::offsets;
  // The legacy record starts as zeros and takes field blocks copied from the current encoding at
  // the legacy offsets.
  const std::string current = Encoded(definition);
  std::string legacy(reports::kLegacyRecordSize, '\0');
  auto copy = [&](int to, int from, int size) {
    legacy.replace(static_cast<size_t>(to), static_cast<size_t>(size), current, static_cast<size_t>(from),
                   static_cast<size_t>(size));
  };
  copy(0, o::kReportName, 33);  // name and line width
  legacy[83] = current[o::kColumnHeaders];
  legacy[84] = current[o::kPageNumbers];
  legacy[85] = current[o::kUseTotals];
  copy(86, o::kNumLines, 2 + o::kLineSize);
  copy(1588, o::kTitle1, 3 * 81);
  copy(1831, o::kLines, reports::kRecordLineCount * o::kLineSize);
  return legacy;
}

void ReportSeeds() {
  // "partial" ends in a record cut to 900 bytes, a file that stops mid-record.
  const auto built_in = reports::BuiltInReportDefinitions();
  std::string all;
  for (const auto& d : built_in) all += Encoded(d);
  Seed("report_file", "built_in", all);
  Seed("report_file", "one", Encoded(built_in[1]));
  Seed("report_file", "partial", Encoded(built_in[2]) + Encoded(built_in[3]).substr(0, 900));
  reports::ReportDefinition custom = reports::NewReportDefinition();
  custom.ReportName = u"Gold by country"_s;
  custom.Title1 = u"Gold \u00e9"_s;
  custom.NumLines = 2;
  Seed("report_file", "new", Encoded(custom));

  reports::ReportDefinition renamed = built_in[0];
  renamed.ReportName = u"My own list"_s;
  Seed("legacy_report", "two_records",
       fuzz::JoinTwo(LegacyRecord(built_in[0]) + LegacyRecord(renamed), ""));
  Seed("legacy_report", "beside_current",
       fuzz::JoinTwo(LegacyRecord(renamed) + LegacyRecord(custom).substr(0, 500), Encoded(custom)));
}

// One page of text, a line, a rectangle and a grey fill, so the recorded page holds several
// drawing commands.
QPicture Page(int number) {
  QPicture picture;
  QPainter painter(&picture);
  painter.setFont(QFont(u"Liberation Sans"_s, 12));
  painter.drawText(720, 720, u"Page %1 \u00e9"_s.arg(number));
  painter.drawLine(720, 900, 10000, 900);
  painter.drawRect(700, 1000, 4000, 2000);
  painter.fillRect(800, 1100, 300, 300, Qt::gray);
  painter.end();
  return picture;
}

void PageStreamSeeds() {
  // One portrait page and three landscape pages.
  for (const int pages : {1, 3}) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    reports::PageStreamWriter writer;
    writer.Begin(&buffer, QSizeF(8.5, 11), pages == 1 ? reports::PageOrientation::kPortrait
                                                    : reports::PageOrientation::kLandscape);
    for (int p = 1; p <= pages; ++p) writer.AddPage(Page(p));
    writer.Finish();
    Seed("page_stream", "pages" + std::to_string(pages), FromQt(buffer.data()));
  }
}

// ---- Settings and lists

void SettingsSeeds() {
  const QString global_path = QString::fromStdString(fuzz::ScratchFile("QUILLBUR.INI"));
  store::ProfileFile global(global_path);
  store::Settings settings;
  // The default Settings written by the program's own writers, the global file first and the
  // database file second.
  settings.WriteGlobal(global);
  const QString database_path = QString::fromStdString(fuzz::ScratchFile("MASTER.INI"));
  settings.WriteDatabase(database_path);
  Seed("settings", "written", fuzz::JoinTwo(ReadAll(global_path.toStdString()),
                                            ReadAll(database_path.toStdString())));
  // Hand-edited files with a comment, a bogus line, section names differing only in case, a
  // non-ASCII byte, and numbers that are negative, too large or followed by letters.
  Seed("settings", "by_hand",
       fuzz::JoinTwo("; edited by hand\r\n[misc]\r\nDateFormat = 3\r\nbogus line\r\n[Misc]\r\n"
                     "ImportSkipFirst=yes\r\n[Defaults]\r\nCountry=P\xE9ru\r\n",
                     "[Sort]\nLevel1=-5\nLevel2=99999999999999999999\n[Grid]\nFontSize=+12abc\n"));
}

void PickListSeeds() {
  const QString path = QString::fromStdString(fuzz::ScratchFile("LIST.001"));
  edit::WritePickList(path, {u"Peru"_s, u"C\u00f4te d'Ivoire"_s, u" Very Fine "_s});
  Seed("pick_list", "written", ReadAll(path.toStdString()));
  // Single-byte non-ASCII text, mixed line ends, a blank and a spaces-only line, and text after a
  // \x1A byte.
  Seed("pick_list", "windows1252", "M\xFCnze\r\nUNC\n\n   \rProof\x1A\r\nafter the end\r\n");
  // A 300-character entry and an entry of spaces only.
  Seed("pick_list", "long", std::string(300, 'x') + "\r\n" + std::string(10, ' ') + "\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  // The offscreen platform lets QGuiApplication start without a display, which the painter and
  // fonts in the page seeds need.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", fuzz::ScratchDir().c_str(), 1);
  QGuiApplication app(argc, argv);
  out_dir = argv[1];
  // Each group writes its own seeds; tables are made in the scratch folder, which is removed when
  // the program exits.
  TableSeeds();
  ExpressionSeeds();
  DelimitedSeeds();
  ReportSeeds();
  PageStreamSeeds();
  SettingsSeeds();
  PickListSeeds();
  return 0;
}
