// The current row of a statement, read in place through the sqlite3 column API.
#include "Database/Row.hpp"

#include <sqlite3.h>

#include "Database/DatabaseError.hpp"
#include "Database/Statement.hpp"
#include "Text/Text.hpp"

namespace vorn::db {

// The row keeps only the statement's address, so each call reads whatever row the statement is on
// at that moment; it must not outlive the statement, and stepping changes what it shows.
Row::Row(const Statement& statement) : statement_(&statement) {}

int Row::columnCount() const { return statement_->columnCount(); }

const std::string& Row::columnName(int index) const { return statement_->columnName(index); }

std::optional<int> Row::indexOf(std::string_view name) const { return statement_->indexOf(name); }

ColumnType Row::type(int index) const {
  // Any code other than the four storage classes, that is SQLITE_NULL, falls to ColumnType::null.
  switch (sqlite3_column_type(statement_->handle(), index)) {
    case SQLITE_INTEGER: return ColumnType::integer;
    case SQLITE_FLOAT: return ColumnType::real;
    case SQLITE_TEXT: return ColumnType::text;
    case SQLITE_BLOB: return ColumnType::blob;
    default: return ColumnType::null;
  }
}

bool Row::isNull(int index) const { return type(index) == ColumnType::null; }

// The size is asked for after the pointer, since sqlite3_column_bytes reports the length of the
// form the value was last fetched in.
std::string_view Row::rawText(int index) const {
  sqlite3_stmt* raw = statement_->handle();
  // A blob read through sqlite3_column_text would report itself as TEXT from then on; its bytes are the same.
  const void* bytes = type(index) == ColumnType::blob ? sqlite3_column_blob(raw, index) : sqlite3_column_text(raw, index);
  // A NULL column gives a null pointer and reads back as an empty view, the same as empty text.
  if (bytes == nullptr) return {};
  return std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(raw, index)));
}

double Row::real(int index) const { return sqlite3_column_double(statement_->handle(), index); }

std::int64_t Row::integer(int index) const { return sqlite3_column_int64(statement_->handle(), index); }

// Each case reads the column in its own storage class, so no value is converted, and text goes
// through rawText for its exact byte length.
Value Row::value(int index) const {
  sqlite3_stmt* raw = statement_->handle();
  switch (type(index)) {
    case ColumnType::integer: return Value(static_cast<std::int64_t>(sqlite3_column_int64(raw, index)));
    case ColumnType::real: return Value(sqlite3_column_double(raw, index));
    case ColumnType::text: return Value(std::string(rawText(index)));
    case ColumnType::blob: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(raw, index));
      auto size = static_cast<std::size_t>(sqlite3_column_bytes(raw, index));
      // A zero-length blob may give a null pointer, which becomes an empty Blob rather than a
      // range built from null.
      return Value(bytes == nullptr ? Blob{} : Blob(bytes, bytes + size));
    }
    case ColumnType::null: break;
  }
  return Value();
}

// A statement with no columns renders as "[]"; each value is a fresh copy made through value().
std::string Row::description() const {
  std::string out = "[";
  for (int i = 0; i < columnCount(); ++i) {
    if (i > 0) out += " ";
    out += columnName(i) + ":" + value(i).description();
  }
  out += "]";
  return out;
}

std::string Row::sql() const { return trimmedStatement(statement_->sql()); }

const std::vector<Value>& Row::arguments() const { return statement_->arguments(); }

}  // namespace vorn::db
