/*
 * Builds the benchmark's synthetic coin collection and moves it into files. The column list feeds
 * both the .DBF field definitions and the sqlite3 schema. CoinGenerator::Next turns splitmix64
 * output into one text record drawn from fixed word lists, so a seed fixes the whole stream.
 * WriteCoinCsv writes those records as quoted CSV. LoadCoinCsv reads such a file back into a new
 * .DBF inside one bulk append.
 */
#include "coin_data.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "bench_common.h"
#include "dbase/Table.h"

namespace bench {
namespace {

using dbase::FieldKind;

// Position is the field number: Next fills r[i] and LoadCoinCsv calls SetText(f) in this order,
// and kCountryField and kYearField (0 and 2) index into it. Width is 0 for the float, date and
// integer kinds; sql_type is read only by CoinSqlSchema. Every name keeps within ten characters,
// the .DBF field-name limit.
constexpr std::array<CoinColumn, kCoinFieldCount> kColumns = {{
    {"Country", FieldKind::kCharacter, 20, "TEXT"},
    {"FaceValue", FieldKind::kCharacter, 20, "TEXT"},
    {"Year", FieldKind::kCharacter, 7, "TEXT"},
    {"Condition", FieldKind::kCharacter, 30, "TEXT"},
    {"MintMark", FieldKind::kCharacter, 3, "TEXT"},
    {"PurchasePr", FieldKind::kFloat, 0, "REAL"},
    {"MarketValu", FieldKind::kFloat, 0, "REAL"},
    {"PremiumVal", FieldKind::kFloat, 0, "REAL"},
    {"Topic", FieldKind::kCharacter, 20, "TEXT"},
    {"Descriptio", FieldKind::kCharacter, 40, "TEXT"},
    {"PurchDate", FieldKind::kDate, 0, "TEXT"},
    {"Miscellane", FieldKind::kCharacter, 110, "TEXT"},
    {"Quantity", FieldKind::kInteger, 0, "INTEGER"},
    {"Comment", FieldKind::kCharacter, 80, "TEXT"},
    {"YearApprox", FieldKind::kCharacter, 5, "TEXT"},
    {"Wanted", FieldKind::kCharacter, 3, "TEXT"},
    {"UserDef1", FieldKind::kCharacter, 40, "TEXT"},
    {"UserDef2", FieldKind::kCharacter, 40, "TEXT"},
    {"UserDef3", FieldKind::kCharacter, 40, "TEXT"},
    {"UserDef4", FieldKind::kCharacter, 40, "TEXT"},
}};

// Country names fit the 20-character field.
const char* const kCountries[] = {
    "Afghanistan", "Albania", "Algeria", "Andorra", "Angola", "Antigua and Barbuda",
    "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain",
    "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda", "Bhutan",
    "Bolivia", "Bosnia", "Botswana", "Brazil", "Brunei", "Bulgaria", "Burkina Faso", "Burundi",
    "Cambodia", "Cameroon", "Canada", "Cape Verde", "Cayman Islands", "Chad", "Chile", "China",
    "Colombia", "Comoros", "Congo", "Cook Islands", "Costa Rica", "Cote d'Ivoire", "Croatia",
    "Cuba", "Curacao", "Cyprus", "Czech Republic", "Czechoslovakia", "Denmark", "Djibouti",
    "Dominica", "Dominican Republic", "East Germany", "Ecuador", "Egypt", "El Salvador",
    "Eritrea", "Estonia", "Eswatini", "Ethiopia", "Falkland Islands", "Fiji", "Finland",
    "France", "French Polynesia", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar",
    "Greece", "Greenland", "Grenada", "Guatemala", "Guernsey", "Guinea", "Guinea-Bissau",
    "Guyana", "Haiti", "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia",
    "Iran", "Iraq", "Ireland", "Isle of Man", "Israel", "Italy", "Jamaica", "Japan", "Jersey",
    "Jordan", "Kazakhstan", "Kenya", "Kiribati", "Kuwait", "Kyrgyzstan", "Laos", "Latvia",
    "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein", "Lithuania", "Luxembourg",
    "Macau", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta",
    "Marshall Islands", "Mauritania", "Mauritius", "Mexico", "Moldova", "Monaco", "Mongolia",
    "Montenegro", "Morocco", "Mozambique", "Myanmar", "Namibia", "Nauru", "Nepal",
    "Netherlands", "New Zealand", "Nicaragua", "Niger", "Nigeria", "Niue", "North Korea",
    "North Macedonia", "Norway", "Oman", "Pakistan", "Palau", "Panama", "Papua New Guinea",
    "Paraguay", "Peru", "Philippines", "Poland", "Portugal", "Qatar", "Romania", "Russia",
    "Rwanda", "Saint Helena", "Saint Lucia", "Samoa", "San Marino", "Saudi Arabia", "Senegal",
    "Serbia", "Seychelles", "Sierra Leone", "Singapore", "Slovakia", "Slovenia",
    "Solomon Islands", "Somalia", "South Africa", "South Korea", "South Sudan", "Soviet Union",
    "Spain", "Sri Lanka", "Sudan", "Suriname", "Sweden", "Switzerland", "Syria", "Taiwan",
    "Tajikistan", "Tanzania", "Thailand", "Timor-Leste", "Togo", "Tonga", "Trinidad and Tobago",
    "Tunisia", "Turkey", "Turkmenistan", "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates",
    "United Kingdom", "United States", "Uruguay", "Uzbekistan", "Vanuatu", "Vatican City",
    "Venezuela", "Vietnam", "Yemen", "Yugoslavia", "Zambia", "Zimbabwe",
};

// What most collections are heavy in.
const char* const kPopularCountries[] = {
    "United States", "United States", "United States", "Canada", "United Kingdom",
    "Germany", "France", "Australia", "Mexico", "Italy", "Netherlands", "Switzerland",
    "Austria", "Spain", "Ireland", "Japan",
};

// Each entry fits the 20-character FaceValue field; the longest, "1 Tetradrachm", has 13
// characters.
const char* const kFaceValues[] = {
    "1 Cent", "5 Cents", "10 Cents", "25 Cents", "50 Cents", "1 Dollar", "2 Dollars",
    "5 Dollars", "1 Euro Cent", "2 Euro Cent", "5 Euro Cent", "10 Euro Cent", "20 Euro Cent",
    "50 Euro Cent", "1 Euro", "2 Euro", "1 Penny", "2 Pence", "5 Pence", "10 Pence",
    "50 Pence", "1 Pound", "2 Pounds", "1 Farthing", "1 Shilling", "1 Florin", "1 Crown",
    "1 Franc", "10 Francs", "1 Mark", "5 Pfennig", "10 Pfennig", "1 Lira", "100 Lire",
    "1 Peseta", "25 Pesetas", "1 Peso", "20 Centavos", "1 Real", "1 Rupee", "1 Yen",
    "100 Yen", "500 Yen", "1 Krone", "5 Kroner", "1 Krona", "1 Rouble", "5 Kopeks",
    "1 Rand", "1 Drachma", "1 Guilder", "1 Schilling", "1 Yuan", "1 Baht", "1 Dinar",
    "1 Shekel", "1 Denarius", "1 Tetradrachm", "1 Sovereign", "1 Ounce",
};

// The longest entry, "About Uncirculated", has 18 characters, within Condition's 30.
const char* const kConditions[] = {
    "Poor", "Fair", "Good", "Very Good", "Fine", "Very Fine", "Extremely Fine",
    "About Uncirculated", "Uncirculated", "Proof",
};

// At most two characters, within MintMark's 3.
const char* const kMintMarks[] = {"D", "P", "S", "O", "CC", "W", "M", "A", "F"};

// The longest entries have 13 characters, within Topic's 20.
const char* const kTopics[] = {
    "Animals", "Birds", "Ships", "Royalty", "Presidents", "Commemorative", "Bullion",
    "Olympics", "Architecture", "Space", "Sports", "Flora", "Maps", "Mythology", "Military",
    "Religion", "Trains", "Wildlife", "Famous People", "Anniversaries", "Errors", "Tokens",
};

// A metal and a feature joined by ", " make Descriptio: at most 11 + 2 + 13 = 26 characters, so
// the first pair always fits the 40.
const char* const kMetals[] = {
    "Silver", "Gold", "Copper", "Bronze", "Nickel", "Brass", "Cupronickel", "Aluminium",
    "Zinc", "Steel", "Bimetallic", "Nordic gold", "Billon", "Platinum",
};

const char* const kFeatures[] = {
    "reeded edge", "plain edge", "lettered edge", "portrait", "bust left", "bust right",
    "coat of arms", "eagle reverse", "wreath", "ship", "lion", "shield", "star", "laureate",
    "crowned", "holed centre", "scalloped", "seated figure", "map", "bird", "tree", "torch",
    "building", "horse", "dragon", "harp", "rose", "maple leaf", "kangaroo", "bison",
};

// Joined by Phrases into Miscellane, capped at 110 characters.
const char* const kMiscPhrases[] = {
    "holed", "cleaned", "toned", "rim nick", "from estate", "bought at show", "graded",
    "slabbed", "PCGS", "NGC", "album 3", "box 12", "gift from grandfather", "online auction",
    "auction lot", "nice patina", "full lustre", "light scratch", "doubled die", "mint error",
    "key date", "low mintage", "restrike", "proof-like", "from mint set", "roll find",
    "weak strike", "off centre", "die crack", "original envelope", "certificate", "capsule",
    "flip", "tray 2", "duplicate", "for trade", "club swap", "dealer stock", "pocket change",
};

// Joined by Phrases into Comment, capped at 80 characters.
const char* const kCommentPhrases[] = {
    "check against catalogue", "upgrade wanted", "better than it looks", "needs attribution",
    "photo taken", "insure separately", "show at club meeting", "price rising",
    "compare with the other one", "variety?", "lent to museum", "as bought",
    "do not clean", "verify weight", "possible fake", "keep",
};

const char* const kUserValues[] = {
    "Shelf A", "Shelf B", "Insured", "Loaned", "Tray 4", "Safe", "Catalogued", "Lot 17",
    "Reserved", "Sold", "Swap",
};

// February holds 28 here; Next raises it to 29 in leap years.
const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Whole units, then the cents padded to two digits: 12345 gives "123.45" and 7 gives "0.07".
std::string Money(uint64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu.%02llu", static_cast<unsigned long long>(cents / 100),
                static_cast<unsigned long long>(cents % 100));
  return buf;
}

// Every field is quoted because values such as "Silver, lion" contain commas. Inner double quotes
// are doubled, so a"b becomes "a""b".
void AppendQuoted(std::string* out, const std::string& value) {
  out->push_back('"');
  for (char c : value) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

}  // namespace

const std::array<CoinColumn, kCoinFieldCount>& CoinColumns() { return kColumns; }

// Built in kColumns order, and the width is passed even where it is 0.
std::vector<dbase::FieldDef> CoinFieldDefs() {
  std::vector<dbase::FieldDef> defs;
  for (const CoinColumn& c : kColumns) defs.push_back(dbase::MakeFieldDef(c.name, c.kind, c.width));
  return defs;
}

// Names are lowercased, so "FaceValue" becomes "facevalue" and the statement reads "CREATE TABLE
// coins(country TEXT, facevalue TEXT, ...);".
std::string CoinSqlSchema() {
  std::string sql = "CREATE TABLE coins(";
  for (size_t i = 0; i < kColumns.size(); ++i) {
    std::string name = kColumns[i].name;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    sql += (i ? ", " : "") + name + " " + kColumns[i].sql_type;
  }
  return sql + ");\n";
}

// A sqlite3 shell dot-command on a line of its own, meant to follow CoinSqlSchema in the same
// script.
std::string CoinSqlImport(const std::string& csv_path) {
  return ".import --csv \"" + csv_path + "\" coins\n";
}

// The splitmix64 step: the state advances by a fixed odd increment, then two xor-shift-multiply
// rounds mix it. Each draw below costs exactly one call.
uint64_t CoinGenerator::Bits() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Reduces by modulo; n must not be zero.
uint64_t CoinGenerator::Below(uint64_t n) { return Bits() % n; }

// Keeps the top 53 bits and scales them by 2^-53, so the largest result is 1 - 2^-53, never 1.
double CoinGenerator::Unit() { return static_cast<double>(Bits() >> 11) * 0x1.0p-53; }

template <size_t N>
std::string CoinGenerator::Phrases(const char* const (&list)[N], int count, int width) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const std::string phrase = Pick(list);
    const size_t need = s.empty() ? phrase.size() : s.size() + 2 + phrase.size();
    if (need > static_cast<size_t>(width)) break;
    if (!s.empty()) s += ", ";
    s += phrase;
  }
  return s;
}

// Every one of the 20 entries is assigned on each call, so one record can be reused. Each Chance,
// Pick and Unit consumes a draw, so adding, removing or reordering a draw changes every later
// record for the same seed.
void CoinGenerator::Next(CoinRecord* record) {
  CoinRecord& r = *record;
  // The popular list names United States three times, so it weighs most.
  r[0] = Chance(0.35) ? Pick(kPopularCountries) : Pick(kCountries);
  r[1] = Pick(kFaceValues);

  // Mostly modern; some ancient coins dated BC.
  bool approx = Chance(0.04);
  if (Chance(0.02)) {
    // Below(45) gives 0..44, so years run from 50 to 490 BC in steps of 10. "490 BC" is 6
    // characters, within Year's 7.
    r[2] = std::to_string(50 + 10 * Below(45)) + " BC";
    approx = true;
  } else {
    const double u = Unit();
    // Squaring u skews years toward the present. Since u < 1, 227·u² truncates to at most 226,
    // giving 1800..2026; u = 0.5 gives 2026 - 56 = 1970.
    r[2] = std::to_string(2026 - static_cast<int>(227 * u * u));
  }
  r[3] = Pick(kConditions);
  r[4] = Chance(0.45) ? "" : Pick(kMintMarks);

  // Prices spread over four orders of magnitude, log-uniform.
  const double low = std::log(25.0), high = std::log(250000.0);
  // Log-uniform between 25 and 250000 cents, i.e. 0.25 to 2500.00. Unit = 0.5 lands on the
  // geometric mean, 2500 cents, written "25.00".
  const auto purchase = static_cast<uint64_t>(std::exp(low + (high - low) * Unit()));
  // Market is 0.6 to 3.0 times the purchase price.
  const auto market = static_cast<uint64_t>(static_cast<double>(purchase) * (0.6 + 2.4 * Unit()));
  r[5] = Money(purchase);
  r[6] = Chance(0.08) ? "" : Money(market);
  // Premium is 5% to 50% of market, left blank 30% of the time.
  r[7] = Chance(0.30) ? "" : Money(static_cast<uint64_t>(static_cast<double>(market) * (0.05 + 0.45 * Unit())));

  r[8] = Chance(0.25) ? "" : Pick(kTopics);
  r[9] = std::string(Pick(kMetals)) + ", " + Pick(kFeatures);
  if (Chance(0.4)) {
    const std::string more = std::string(", ") + Pick(kFeatures);
    // The second feature is kept only if Descriptio stays within its 40 characters.
    if (r[9].size() + more.size() <= 40) r[9] += more;
  }

  if (Chance(0.05)) {
    r[10].clear();
  } else {
    // Below(57) yields 0..56, so purchase years run 1970..2026.
    const int year = 1970 + static_cast<int>(Below(57));
    const int month = 1 + static_cast<int>(Below(12));
    int days = kDaysInMonth[month - 1];
    // Gregorian leap rule: 2000 counts as a leap year.
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) days = 29;
    const int day = 1 + static_cast<int>(Below(static_cast<uint64_t>(days)));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    r[10] = buf;
  }

  // Below(13) allows 0..12 tries; 0 leaves Miscellane empty.
  r[11] = Phrases(kMiscPhrases, static_cast<int>(Below(13)), 110);
  // Small quantities dominate.
  r[12] = std::to_string(Chance(0.6) ? 1 : 1 + static_cast<int>(Below(20)));
  // Forty-five percent carry a comment of 1..5 phrase tries.
  r[13] = Chance(0.55) ? "" : Phrases(kCommentPhrases, 1 + static_cast<int>(Below(5)), 80);
  r[14] = approx ? "Yes" : "No";
  r[15] = Chance(0.10) ? "Yes" : "No";
  // Each of the four UserDef fields is filled about 8% of the time, independently.
  for (int i = 16; i < 20; ++i) r[static_cast<size_t>(i)] = Chance(0.92) ? "" : Pick(kUserValues);
}

uint64_t WriteCoinCsv(const std::string& path, uint64_t count, uint64_t seed,
                      const std::function<void(const CoinRecord&)>& visit) {
  // unique_ptr closes the file on every exit, including the throws below.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!out) throw std::runtime_error("cannot write " + path);
  CoinGenerator gen(seed);
  CoinRecord record;
  std::string buffer;
  uint64_t bytes = 0;
  // Bytes are counted only after a complete write; a short write throws.
  const auto flush = [&] {
    if (std::fwrite(buffer.data(), 1, buffer.size(), out.get()) != buffer.size()) {
      throw std::runtime_error("cannot write " + path);
    }
    bytes += buffer.size();
    buffer.clear();
  };
  for (uint64_t i = 0; i < count; ++i) {
    gen.Next(&record);
    // visit sees the record before it is serialized, which is how the caller counts expected
    // matches.
    if (visit) visit(record);
    for (int f = 0; f < kCoinFieldCount; ++f) {
      if (f > 0) buffer.push_back(',');
      AppendQuoted(&buffer, record[static_cast<size_t>(f)]);
    }
    buffer.push_back('\n');
    // Flushing at 1 MiB keeps memory flat whatever count is; a count of 0 leaves an empty file and
    // returns 0.
    if (buffer.size() >= (1u << 20)) flush();
  }
  flush();
  // fflush pushes out stdio's own buffer, so a late write failure throws here rather than passing
  // unseen.
  if (std::fflush(out.get()) != 0) throw std::runtime_error("cannot write " + path);
  return bytes;
}

uint64_t LoadCoinCsv(const std::string& csv, const std::string& dbf, const std::string& tag_name,
                     const std::string& tag_expression) {
  // Create and then an exclusive Open.
  dbase::Table::Create(dbf, CoinFieldDefs());
  uint64_t records = 0;
  auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kExclusive);
  // The tag exists before the first insert, so the bulk append maintains it as records arrive.
  if (!tag_name.empty()) table->AddIndex(tag_name, tag_expression);
  CsvReader reader(csv);
  std::vector<std::string_view> row;
  table->BeginBulk();
  while (reader.Next(&row)) {
    if (row.size() != kCoinFieldCount) {
      // The message is 1-based: with 4 records already appended, the bad row is reported as record
      // 5.
      throw std::runtime_error("record " + std::to_string(records + 1) + " of " + csv + " has " +
                               std::to_string(row.size()) + " fields");
    }
    table->Insert();
    // The CSV columns are in kColumns order, so field f takes column f.
    for (int f = 0; f < kCoinFieldCount; ++f) table->SetText(f, row[static_cast<size_t>(f)]);
    table->Post();
    ++records;
  }
  table->EndBulk();
  return records;
}

}  // namespace bench
