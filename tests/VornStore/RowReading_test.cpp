// Tests of reading records from rows and of the stored forms of dates and lists, through real statements.
#include "VornStore/RowReading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/RowDecodingError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Models.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using db::RowDecodingError;
using db::Value;
using testing::dateFromText;
using testing::insertMeeting;
using testing::makeMeeting;

// A meeting row with every column the reader needs; the date columns come from the arguments.
constexpr const char* kMeetingRow =
    "SELECT 'm1' AS id, 'T' AS title, ? AS createdAt, ? AS endedAt, 'ready' AS status, '' AS userNotes, "
    "'[]' AS attendees";

// Fetches exactly one row and decodes it as a Meeting. An empty result throws std::logic_error so
// that each test can use the value directly. Decoding failures propagate unchanged as
// RowDecodingError.
Meeting readMeeting(const db::Connection& connection, const std::string& sql, std::vector<Value> arguments = {}) {
  std::optional<Meeting> meeting = connection.fetchOne<Meeting>(sql, std::move(arguments));
  if (!meeting) throw std::logic_error("no row");
  return *meeting;
}

// Runs fetchAll only for its exception and returns the RowDecodingError message. When nothing
// throws it returns "no error", so a comparison with an expected message fails with a readable
// value. Exceptions of any other type escape to the test.
std::string decodingError(const db::Connection& connection, const std::string& sql, std::vector<Value> arguments = {}) {
  try {
    connection.fetchAll<Meeting>(sql, std::move(arguments));
  } catch (const RowDecodingError& error) {
    return error.what();
  }
  return "no error";
}

// Epoch zero is written as "1970-01-01 00:00:00.000", which shows that dates are stored with
// exactly three fractional digits.
TEST(RowReading, writesDatesAsUtcText) {
  db::DatabaseQueue queue = testing::migratedInMemory();
  queue.write([](db::Connection& connection) {
    Meeting meeting = makeMeeting("m1", "T", "2024-03-05 14:07:09.123");
    meeting.createdAt = Date::fromUnixSeconds(0);
    meeting.endedAt = dateFromText("2024-03-05 14:07:09.123");
    insertMeeting(connection, meeting);
    // typeof reports the storage class. Expecting "text" rules out dates kept as integers or
    // reals, even when they print the same.
    db::Statement statement =
        connection.prepare("SELECT createdAt, typeof(createdAt), endedAt, typeof(endedAt) FROM meeting");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.row().rawText(0), "1970-01-01 00:00:00.000");
    EXPECT_EQ(statement.row().rawText(1), "text");
    EXPECT_EQ(statement.row().rawText(2), "2024-03-05 14:07:09.123");
    EXPECT_EQ(statement.row().rawText(3), "text");
    // Reading the row back must rebuild a Meeting equal to the one inserted, so writing and
    // reading are each other's inverse at millisecond precision.
    EXPECT_EQ(readMeeting(connection, "SELECT * FROM meeting"), meeting);
  });
}

TEST(RowReading, readsDatesFromTextsAndNumbers) {
  const db::Connection connection = db::Connection::openInMemory();
  struct Case {
    const char* name;
    Value stored;
    const char* expected;
  };
  const Case cases[] = {
      {"stored text", Value("1970-01-01 00:00:00.000"), "1970-01-01 00:00:00.000"},
      {"integer", Value(0), "1970-01-01 00:00:00.000"},
      {"day alone", Value("1970-01-01"), "1970-01-01 00:00:00.000"},
      {"ISO 8601 in UTC", Value("1970-01-01T00:00:00Z"), "1970-01-01 00:00:00.000"},
      {"real with a fraction", Value(1.25), "1970-01-01 00:00:01.250"},
      {"negative integer", Value(-86400), "1969-12-31 00:00:00.000"},
      {"micro seconds", Value("2024-03-05 14:07:09.123456"), "2024-03-05 14:07:09.123"},
      {"tenths", Value("2024-03-05 14:07:09.5"), "2024-03-05 14:07:09.500"},
      {"zone offset", Value("2024-03-05 14:07+02:00"), "2024-03-05 12:07:00.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same value is bound to both date columns, so the required createdAt and the optional
    // endedAt go through the same parsing.
    const Meeting meeting = readMeeting(connection, kMeetingRow, {c.stored, c.stored});
    EXPECT_EQ(writeDateText(meeting.createdAt), c.expected);
    ASSERT_TRUE(meeting.endedAt.has_value());
    EXPECT_EQ(writeDateText(*meeting.endedAt), c.expected);
  }
  // A bound NULL leaves the optional endedAt empty rather than failing. A real number of seconds
  // compares equal to the Date built from the same number.
  EXPECT_EQ(readMeeting(connection, kMeetingRow, {Value(1.25), Value()}).createdAt, Date::fromUnixSeconds(1.25));
  EXPECT_EQ(readMeeting(connection, kMeetingRow, {Value(0), Value()}).endedAt, std::nullopt);
  // This select has no endedAt column at all, and that too reads as an empty optional, not as a
  // missing-column error.
  EXPECT_EQ(readMeeting(connection, "SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'ready' AS status, "
                                    "'' AS userNotes, '[]' AS attendees")
                .endedAt,
            std::nullopt);
}

// The message names the column and its zero-based position in the select (id 0, title 1, createdAt
// 2). It also dumps the whole row, the SQL and the bound arguments. A time without a day is
// refused.
TEST(RowReading, refusesValuesThatAreNoDates) {
  const db::Connection connection = db::Connection::openInMemory();
  EXPECT_EQ(decodingError(connection, kMeetingRow, {Value("14:07"), Value()}),
            "could not decode Date from database value \"14:07\" - column: \"createdAt\", column index: 2, "
            "row: [id:\"m1\" title:\"T\" createdAt:\"14:07\" endedAt:NULL status:\"ready\" userNotes:\"\" "
            "attendees:\"[]\"], sql: `SELECT 'm1' AS id, 'T' AS title, ? AS createdAt, ? AS endedAt, "
            "'ready' AS status, '' AS userNotes, '[]' AS attendees`, arguments: [\"14:07\", NULL]");
  // A blob is described by its length, "Data(3 bytes)", both at the failing value and in the row
  // and argument dumps.
  EXPECT_EQ(decodingError(connection, kMeetingRow, {Value(0), Value(db::Blob{1, 2, 3})}),
            "could not decode Date from database value Data(3 bytes) - column: \"endedAt\", column index: 3, "
            "row: [id:\"m1\" title:\"T\" createdAt:0 endedAt:Data(3 bytes) status:\"ready\" userNotes:\"\" "
            "attendees:\"[]\"], sql: `SELECT 'm1' AS id, 'T' AS title, ? AS createdAt, ? AS endedAt, "
            "'ready' AS status, '' AS userNotes, '[]' AS attendees`, arguments: [0, Data(3 bytes)]");
  // Each of these is refused for createdAt: a blob, NULL, an unpadded month, leading or trailing
  // space, an empty text and free text. Only the message prefix up to "row: " is compared, via
  // rfind at position 0, because the rest follows the format pinned above.
  for (const Value& stored : {Value(db::Blob{1}), Value(), Value("2024-3-5"), Value(" 2024-03-05"), Value(""),
                              Value("2024-03-05 "), Value("garbage")}) {
    SCOPED_TRACE(stored.description());
    const std::string error = decodingError(connection, kMeetingRow, {stored, Value()});
    EXPECT_EQ(error.rfind("could not decode Date from database value " + stored.description() +
                              " - column: \"createdAt\", column index: 2, row: ",
                          0),
              0u)
        << error;
  }
}

TEST(RowReading, writesAndReadsAttendeesAsJsonText) {
  db::DatabaseQueue queue = testing::migratedInMemory();
  queue.write([](db::Connection& connection) {
    Meeting meeting = makeMeeting("m1", "T", "2024-03-05 14:07:09.123");
    meeting.attendees = {"A/B", "Zo\u00eb \u4f1a\u8b70", "say \"hi\" \\", "tab\tline\nfeed\x01\x1f", ""};
    insertMeeting(connection, meeting);
    EXPECT_EQ(connection.fetchOne<Meeting>("SELECT * FROM meeting"), meeting);
    db::Statement statement = connection.prepare("SELECT attendees FROM meeting");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.row().rawText(0),
              "[\"A\\/B\",\"Zo\u00eb \u4f1a\u8b70\",\"say \\\"hi\\\" \\\\\",\"tab\\tline\\nfeed\\u0001\\u001f\",\"\"]");
  });
  // An empty list is "[]". Backspace, form feed and carriage return get short escapes, while DEL
  // (0x7f) is left unescaped.
  EXPECT_EQ(detail::jsonListText({}), "[]");
  EXPECT_EQ(detail::jsonListText({"\b\f\r\x7f"}), "[\"\\b\\f\\r\x7f\"]");
}

// A lone 0xE9 byte is not valid UTF-8. Reading replaces it with U+FFFD instead of failing the
// whole meeting.
TEST(RowReading, anAttendeeWithIllFormedBytesKeepsItsMeetingReadable) {
  db::DatabaseQueue queue = testing::migratedInMemory();
  queue.write([](db::Connection& connection) {
    Meeting meeting = makeMeeting("m1", "T", "2024-03-05 14:07:09.123");
    meeting.attendees = {"Jos\xe9"};
    insertMeeting(connection, meeting);
    EXPECT_EQ(connection.fetchOne<Meeting>("SELECT * FROM meeting")->attendees,
              std::vector<std::string>{"Jos\uFFFD"});
  });
}

TEST(RowReading, readsAttendeesFromAnyJsonArrayOfStrings) {
  const db::Connection connection = db::Connection::openInMemory();
  struct Case {
    Value stored;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Value("[]"), {}},
      {Value(" \n[ \"a\" ,\t\"A\\/B\" ]\r\n"), {"a", "A/B"}},
      {Value("[\"\\u00e9\\ud83d\\ude00\"]"), {"\u00e9\U0001F600"}},
      {Value(db::Blob{'[', '"', 'x', '"', ']'}), {"x"}},
      {Value("[ ]"), {}},
      {Value("[\"Zo\u00eb\",\"\u4f1a\u8b70\",\"\"]"), {"Zo\u00eb", "\u4f1a\u8b70", ""}},
      {Value("[\"a\\\"b\", \"plain\"]"), {"a\"b", "plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.description());
    // This select has no endedAt column, so only the bound attendees value varies between cases.
    const Meeting meeting = readMeeting(
        connection, "SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'ready' AS status, '' AS userNotes, ? AS attendees",
        {c.stored});
    EXPECT_EQ(meeting.attendees, c.expected);
  }
}

// The same select as in the test above, reused to build the expected failure messages that follow.
constexpr const char* kAttendeesRow =
    "SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'ready' AS status, '' AS userNotes, ? AS attendees";

// NULL is reported as "Missing Data", and a bad value as "Data Corrupted" with a reason. The bound
// value's description appears twice in each message: once in the row dump and once in the argument
// list.
TEST(RowReading, failsOnAttendeesThatAreNoListOfTexts) {
  const db::Connection connection = db::Connection::openInMemory();
  const std::string context = " - row: [id:\"m1\" title:\"T\" createdAt:0 status:\"ready\" userNotes:\"\" attendees:";
  const std::string sql =
      ", sql: `SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'ready' AS status, '' AS userNotes, ? AS attendees`, "
      "arguments: [";
  const std::string missingData = decodingError(connection, kAttendeesRow, {Value()});
  EXPECT_EQ(missingData, "could not decode key \"attendees\": Missing Data: the column holds NULL" + context + "NULL]" +
                             sql + "NULL]");
  EXPECT_NE(missingData.find("Missing Data"), std::string::npos);

  struct Case {
    Value stored;
    const char* reason;
  };
  // JSON that parses but is not an array made only of strings is told apart from text that does
  // not parse. Trailing text, single quotes, trailing or leading commas, comments, a missing
  // comma, an unterminated array and a raw tab inside a string all fail to parse.
  const Case cases[] = {
      {Value(""), "the text is not valid JSON"},
      {Value("5"), "expected a JSON array of strings"},
      {Value(5), "expected a JSON array of strings"},
      {Value("[1]"), "expected a JSON array of strings"},
      {Value("[\"a\", null]"), "expected a JSON array of strings"},
      {Value("null"), "expected a JSON array of strings"},
      {Value("{}"), "expected a JSON array of strings"},
      {Value("\"a\""), "expected a JSON array of strings"},
      {Value("[\"a\"] x"), "the text is not valid JSON"},
      {Value("['a']"), "the text is not valid JSON"},
      {Value("[\"a\",]"), "the text is not valid JSON"},
      {Value("[\"a\"] // note"), "the text is not valid JSON"},
      // A bound text would be stored repaired; a blob keeps the byte that is no UTF-8.
      {Value(db::Blob{'[', '"', 0xFF, '"', ']'}), "the text is not valid JSON"},
      {Value("[\"a\""), "the text is not valid JSON"},
      {Value("[\"a\" \"b\"]"), "the text is not valid JSON"},
      {Value("[,\"a\"]"), "the text is not valid JSON"},
      {Value("[\"tab\there\"]"), "the text is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.description());
    EXPECT_EQ(decodingError(connection, kAttendeesRow, {c.stored}),
              std::string("could not decode key \"attendees\": Data Corrupted: ") + c.reason + context +
                  c.stored.description() + "]" + sql + c.stored.description() + "]");
  }

  // An attendees column that is absent altogether gets its own "No available prefetched rows"
  // message. Other required columns report a plain "column not found".
  const std::string keyNotFound =
      decodingError(connection, "SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'ready' AS status, '' AS userNotes");
  EXPECT_EQ(keyNotFound,
            "could not decode key \"attendees\": No available prefetched rows hold a column named \"attendees\" - "
            "row: [id:\"m1\" title:\"T\" createdAt:0 status:\"ready\" userNotes:\"\"], sql: `SELECT 'm1' AS id, "
            "'T' AS title, 0 AS createdAt, 'ready' AS status, '' AS userNotes`, arguments: []");
  EXPECT_NE(keyNotFound.find("No available prefetched rows"), std::string::npos);
}

// Enum values are matched case-sensitively ("Ready" and 4 are refused), while column names are
// found in any case and reported in the spelling the select used. The reported index follows the
// select's own layout, so status is 4 once endedAt precedes it. Missing required columns report
// the first one absent.
TEST(RowReading, describesEveryValueMismatchAndMissingColumn) {
  const db::Connection connection = db::Connection::openInMemory();
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT 'm1' AS id, NULL AS title",
       "could not decode String from database value NULL - column: \"title\", column index: 1, "
       "row: [id:\"m1\" title:NULL], sql: `SELECT 'm1' AS id, NULL AS title`, arguments: []"},
      {"SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'Ready' AS status",
       "could not decode MeetingStatus from database value \"Ready\" - column: \"status\", column index: 3, "
       "row: [id:\"m1\" title:\"T\" createdAt:0 status:\"Ready\"], "
       "sql: `SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'Ready' AS status`, arguments: []"},
      {"SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 4 AS status",
       "could not decode MeetingStatus from database value 4 - column: \"status\", column index: 3, "
       "row: [id:\"m1\" title:\"T\" createdAt:0 status:4], "
       "sql: `SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 4 AS status`, arguments: []"},
      {"SELECT 'm1' AS id, 'T' AS title, NULL AS createdAt",
       "could not decode Date from database value NULL - column: \"createdAt\", column index: 2, "
       "row: [id:\"m1\" title:\"T\" createdAt:NULL], sql: `SELECT 'm1' AS id, 'T' AS title, NULL AS createdAt`, "
       "arguments: []"},
      {"SELECT 'm1' AS id, 'T' AS title, 'x' AS CREATEDAT",
       "could not decode Date from database value \"x\" - column: \"CREATEDAT\", column index: 2, "
       "row: [id:\"m1\" title:\"T\" CREATEDAT:\"x\"], sql: `SELECT 'm1' AS id, 'T' AS title, 'x' AS CREATEDAT`, "
       "arguments: []"},
      {"SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, NULL AS endedAt, NULL AS status",
       "could not decode MeetingStatus from database value NULL - column: \"status\", column index: 4, "
       "row: [id:\"m1\" title:\"T\" createdAt:0 endedAt:NULL status:NULL], "
       "sql: `SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, NULL AS endedAt, NULL AS status`, arguments: []"},
      {"  SELECT 'm1' AS id, 'T' AS TITLE ;",
       "column not found: \"createdAt\" - row: [id:\"m1\" TITLE:\"T\"], sql: `SELECT 'm1' AS id, 'T' AS TITLE`, "
       "arguments: []"},
      // Fields are read in order: the title fails before the status.
      {"SELECT 'm1' AS id, NULL AS title, 0 AS createdAt, 'bad' AS status",
       "could not decode String from database value NULL - column: \"title\", column index: 1, "
       "row: [id:\"m1\" title:NULL createdAt:0 status:\"bad\"], "
       "sql: `SELECT 'm1' AS id, NULL AS title, 0 AS createdAt, 'bad' AS status`, arguments: []"},
  };
  // The SQL in each message is trimmed of surrounding spaces and a trailing semicolon, as the
  // TITLE case shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(decodingError(connection, c.sql), c.expected);
  }
}

// Transcript lines follow the same rules as meetings: a speaker value in the wrong case is
// refused, NULL cannot become a Double, and a missing required column is named.
TEST(RowReading, describesTranscriptLineMismatches) {
  const db::Connection connection = db::Connection::openInMemory();
  struct Case {
    const char* sql;
    std::vector<Value> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT ? AS meetingId, 'ME' AS speaker", {Value("m1")},
       "could not decode Speaker from database value \"ME\" - column: \"speaker\", column index: 1, "
       "row: [meetingId:\"m1\" speaker:\"ME\"], sql: `SELECT ? AS meetingId, 'ME' AS speaker`, "
       "arguments: [\"m1\"]"},
      {"SELECT 'm1' AS meetingId, 'me' AS speaker, NULL AS start", {},
       "could not decode Double from database value NULL - column: \"start\", column index: 2, "
       "row: [meetingId:\"m1\" speaker:\"me\" start:NULL], "
       "sql: `SELECT 'm1' AS meetingId, 'me' AS speaker, NULL AS start`, arguments: []"},
      {"SELECT 'm1' AS meetingId, 'me' AS speaker, 1 AS start, 2 AS \"end\"", {},
       "column not found: \"text\" - row: [meetingId:\"m1\" speaker:\"me\" start:1 end:2], "
       "sql: `SELECT 'm1' AS meetingId, 'me' AS speaker, 1 AS start, 2 AS \"end\"`, arguments: []"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // ADD_FAILURE reports a fetch that decodes without throwing, which would otherwise pass
    // silently.
    try {
      connection.fetchAll<TranscriptLine>(c.sql, c.arguments);
      ADD_FAILURE() << "expected a decoding error";
    } catch (const RowDecodingError& error) {
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
  }
}

// Values are converted the way SQLite converts them. An integer and a real become text "42" and
// "1.5", a blob holding "ready" still matches the status, and the invalid byte 0xFF in a text
// becomes U+FFFD. A blob becomes the text "CD", and real 2.9 becomes integer 2 by truncation.
TEST(RowReading, convertsStoredValuesAsSqliteDoes) {
  const db::Connection connection = db::Connection::openInMemory();
  const Meeting meeting = readMeeting(connection,
                                      "SELECT 42 AS id, 1.5 AS title, 0 AS createdAt, CAST('ready' AS BLOB) AS status, "
                                      "CAST(x'41FF42' AS TEXT) AS userNotes, x'4344' AS enhancedNotes, "
                                      "2.9 AS roomSpeakers, 'x' AS calendarEventId, '[]' AS attendees");
  EXPECT_EQ(meeting.id, "42");
  EXPECT_EQ(meeting.title, "1.5");
  EXPECT_EQ(meeting.status, MeetingStatus::ready);
  EXPECT_EQ(meeting.userNotes, "A\uFFFDB");
  EXPECT_EQ(meeting.enhancedNotes, "CD");
  EXPECT_EQ(meeting.roomSpeakers, 2);
  // Optional columns the select omits, errorMessage and template, read as empty.
  EXPECT_EQ(meeting.errorMessage, std::nullopt);
  EXPECT_EQ(meeting.templateName, std::nullopt);
  EXPECT_EQ(meeting.calendarEventId, "x");

  // A blob whose bytes name no status is still refused, so blobs are read as text, not accepted
  // blindly.
  EXPECT_EQ(decodingError(connection, "SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, x'FF' AS status"),
            "could not decode MeetingStatus from database value Data(1 bytes) - column: \"status\", column index: 3, "
            "row: [id:\"m1\" title:\"T\" createdAt:0 status:Data(1 bytes)], "
            "sql: `SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, x'FF' AS status`, arguments: []");

  // The text '2.5' becomes 2.5 and 'abc' becomes 0.0, as SQLite's numeric conversion gives. A cast
  // of the lone lead byte 0xC3 yields U+FFFD. A NULL id and the absent speakerSource column both
  // read as empty.
  const std::optional<TranscriptLine> line = connection.fetchOne<TranscriptLine>(
      "SELECT NULL AS id, 'm1' AS meetingId, 'them' AS speaker, '2.5' AS start, 'abc' AS \"end\", "
      "CAST(x'C3' AS TEXT) AS text, NULL AS speakerLabel");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->id, std::nullopt);
  EXPECT_EQ(line->start, 2.5);
  EXPECT_EQ(line->end, 0.0);
  EXPECT_EQ(line->text, "\uFFFD");
  EXPECT_EQ(line->speakerLabel, std::nullopt);
  EXPECT_EQ(line->speakerSource, std::nullopt);
}

// Every column is renamed to upper case and an extra column is added. The decoded meeting must
// still equal the one inserted, so lookup ignores case and unknown columns are ignored.
// templateName comes from the column named "template".
TEST(RowReading, findsColumnsNamedInAnotherCase) {
  db::DatabaseQueue queue = testing::migratedInMemory();
  queue.write([](db::Connection& connection) {
    Meeting meeting = makeMeeting("m1", "T", "2024-03-05 14:07:09.123");
    meeting.attendees = {"A"};
    meeting.templateName = "t";
    insertMeeting(connection, meeting);
    EXPECT_EQ(connection.fetchOne<Meeting>(
                  "SELECT id AS ID, title AS Title, createdAt AS CREATEDAT, endedAt AS ENDEDAT, status AS STATUS, "
                  "userNotes AS USERNOTES, enhancedNotes AS ENHANCEDNOTES, errorMessage AS ERRORMESSAGE, "
                  "roomSpeakers AS ROOMSPEAKERS, \"template\" AS TEMPLATE, attendees AS ATTENDEES, "
                  "calendarEventId AS CALENDAREVENTID, 'extra' AS unused FROM meeting"),
              meeting);
  });
}

// Migrating only through "v1" leaves a transcriptLine table without the later speaker columns. Its
// rows still decode, with the automatically assigned id 1 and those fields empty.
TEST(RowReading, readsLinesOfAnOlderTranscriptTable) {
  db::DatabaseQueue queue = db::DatabaseQueue::inMemory();
  Store::migrator().migrate(queue, "v1");
  queue.write([](db::Connection& connection) {
    connection.execute("INSERT INTO meeting (id, createdAt, status) VALUES ('m1', '2024-03-05', 'ready')");
    connection.execute("INSERT INTO transcriptLine (meetingId, speaker, start, \"end\", text) "
                       "VALUES ('m1', 'them', 1, 2.5, 'hello')");
    const std::vector<TranscriptLine> lines = connection.fetchAll<TranscriptLine>("SELECT * FROM transcriptLine");
    EXPECT_EQ(lines, std::vector<TranscriptLine>{TranscriptLine(1, "m1", Speaker::them, 1, 2.5, "hello")});
  });
}

// The first row decodes and the second's status does not. fetchAll throws instead of returning the
// rows decoded so far.
TEST(RowReading, oneBadRowFailsTheWholeFetch) {
  const db::Connection connection = db::Connection::openInMemory();
  EXPECT_THROW(connection.fetchAll<Meeting>(
                   "SELECT 'm1' AS id, 'T' AS title, 0 AS createdAt, 'ready' AS status, '' AS userNotes, "
                   "'[]' AS attendees UNION ALL SELECT 'm2', 'T', 0, 'done', '', '[]'"),
               RowDecodingError);
}

}  // namespace
}  // namespace vorn
