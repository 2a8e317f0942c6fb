#pragma once

#include "tools/schemagen/SchemaSource.h"

#include <QString>

namespace orvane::schema {

enum class Backend { Sqlite, Postgres, SqlServer };

// The DDL script that makes the database on one back end. Views and expressions are written
// in T-SQL; the embedded database and PostgreSQL get them through the statement translator,
// with the clock left live (each query reads it) instead of fixed at generation.
QString writeDdl(const Schema &schema, Backend backend);

// Name of a back end's folder under share/orvane/db.
QString backendFolder(Backend backend);

} // namespace orvane::schema
