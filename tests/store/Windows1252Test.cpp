/*
 * Tests the Windows-1252 conversions: FromWindows1252 turns bytes into a QString, ToWindows1252
 * gives bytes or nothing, and FirstNonWindows1252 gives the index of the first character with no
 * byte, or -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/Windows1252.h"
#include "support/ScriptedDialogs.h"  // prints QStrings

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;

// All 256 byte values must give 256 characters and convert back unchanged, including bytes the
// code page leaves unassigned.
TEST(Windows1252Test, EveryByteReadsAndWritesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = FromWindows1252(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(ToWindows1252(text), all);
}

TEST(Windows1252Test, MapsTheCharactersThatDifferFromLatin1) {
  struct Case {
    char16_t character;
    unsigned char byte;
  };
  // The cases mix plain ASCII, the 0x80–0x9F range where Windows-1252 differs from Latin-1, and
  // higher bytes that map straight to the same code point.
  const Case cases[] = {
      {u'A', 0x41},      {u'\u20AC', 0x80}, {u'\u201A', 0x82}, {u'\u0160', 0x8A}, {u'\u2019', 0x92},
      {u'\u2122', 0x99}, {u'\u0178', 0x9F}, {u'\u00A0', 0xA0}, {u'\u00E9', 0xE9}, {u'\u00FF', 0xFF},
  };
  for (const Case& c : cases) {
    const QString text(QChar(c.character));
    EXPECT_EQ(ToWindows1252(text), std::string(1, static_cast<char>(c.byte))) << int(c.character);
    EXPECT_EQ(FromWindows1252(std::string(1, static_cast<char>(c.byte))), text) << int(c.byte);
  }
}

TEST(Windows1252Test, RefusesTextItCannotHoldAndSaysWhere) {
  struct Case {
    QString text;
    qsizetype first_bad;
  };
  const Case cases[] = {
      {u"Polska \u0141\u00F3d\u017A"_s, 7},  // Ł has no byte (ó has)
      {u"1 \u20AC \u2192 2"_s, 4},           // € has a byte, the arrow has not
      {u"\U0001F600"_s, 0},                  // outside the 16-bit range
      {u"x\u0080"_s, 1},                     // 0x80 means €, so U+0080 has no byte of its own
      {u"Caf\u00E9"_s, -1},
  };
  // FirstNonWindows1252 counts in UTF-16 units, so the emoji's surrogate pair fails at 0.
  // ToWindows1252 must give no value exactly when some index is found.
  for (const Case& c : cases) {
    EXPECT_EQ(FirstNonWindows1252(c.text), c.first_bad) << c.text.toStdString();
    EXPECT_EQ(ToWindows1252(c.text).has_value(), c.first_bad < 0) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace store
