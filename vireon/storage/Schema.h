#pragma once
// The tables and indexes of a record database, created when missing, and the check
// that tells a record database from any other SQLite file.
#include <string>

struct sqlite3;

namespace vireon {

// Runs the CREATE statements of Patients, its index, Records, its two indexes and
// Configs, ignoring their results (they fail on a file that has them already).
// When the Configs table is created here, it gets one row of the default settings
// in the same transaction, so a new database analyses with the standard bands.
void CreateSchema(sqlite3* db);

// What a database file holds.
enum class SchemaKind {
    Empty,    // nothing at all: a new file
    Records,  // Patients and Records as plain tables with exactly their columns
    Foreign,  // anything else: another program's file, or tables of the wrong shape
};

struct SchemaInspection {
    SchemaKind kind = SchemaKind::Empty;
    std::string problem;    // for Foreign: what is wrong, e.g. "Patients is a view, not a table"
    bool complete = false;  // for Records: Configs and the three indexes are there too
};

// Reads the schema (never a table's rows). False when the file cannot be read,
// with SQLite's message in `error`.
bool InspectSchema(sqlite3* db, SchemaInspection& result, std::string& error);

}  // namespace vireon
