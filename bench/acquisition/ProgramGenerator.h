#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace benchdata {

// A part program for talvex-sim (hostsim/README.md) of exactly `commands` commands. It mixes
// every kind of command the readers know, in blocks as a measuring program holds them:
// operator and directive comments, assignments, plain dimensions (lengths and angles), location
// and true-position headers with their axis lines, temperatures, feature control frames of
// several symbols, geometric tolerances with segments and size rows, ISO and ASME sizes, gages
// and thickness-gage blocks. Values are drawn from `seed`; the same seed gives the same program.
QJsonObject generatePartProgram(int commands, std::uint32_t seed = 1);

// Writes `program` to `path` as talvex-sim loads it; false when the file cannot be written.
bool writePartProgram(const QString& path, const QJsonObject& program);

// The number of commands of the part-program file at `path`; 0 when it cannot be read.
int commandCount(const QString& path);

}  // namespace benchdata
