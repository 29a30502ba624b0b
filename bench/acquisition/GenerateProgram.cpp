// generate-part-program COMMANDS OUT.json [SEED]: writes a part program for talvex-sim that
// mixes every kind of command the readers know (see ProgramGenerator.h).

#include <QJsonDocument>
#include <QSaveFile>
#include <QString>
#include <cstdio>

#include "ProgramGenerator.h"

int main(int argc, char** argv) {
    // Usage and argument errors exit with 2; failure to open or commit the output exits with 1.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: generate-part-program COMMANDS OUT.json [SEED]\n");
        return 2;
    }
    bool ok = false;
    const int commands = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (!ok || commands < 0) {
        std::fprintf(stderr, "generate-part-program: COMMANDS must be a whole number\n");
        return 2;
    }
    // Without a fourth argument the seed is 1 and ok keeps the true from the COMMANDS parse, so
    // the check below passes.
    const unsigned seed = argc == 4 ? QString::fromLocal8Bit(argv[3]).toUInt(&ok) : 1;
    if (!ok) {
        std::fprintf(stderr, "generate-part-program: SEED must be a whole number\n");
        return 2;
    }
    // QSaveFile writes to a temporary file and replaces OUT.json only on commit, so a failed run
    // leaves an existing file untouched.
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "generate-part-program: %s\n", qPrintable(out.errorString()));
        return 1;
    }
    out.write(QJsonDocument(benchdata::generatePartProgram(commands, seed)).toJson());
    // commit returns false when the write or the final rename failed.
    return out.commit() ? 0 : 1;
}
