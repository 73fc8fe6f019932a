#pragma once

#include <QString>

// The identification of the running program: its version and a SHA-256 of
// its executable, the file that holds the measuring code (the engine is
// linked into each program). Computed once, at the first call, from the file
// the process runs (/proc/self/exe), so a program replaced or patched on disk
// shows another digest at its next start.
struct SoftwareIdentification {
    QString name; // "Gantrix"
    QString version; // "0.1.0"
    QString digest; // hex SHA-256 of the executable; empty when unreadable

    static const SoftwareIdentification &current();
    // The identification of the executable at path.
    static SoftwareIdentification ofFile(const QString &path);

    // "Gantrix 0.1.0 sha256:ab12cd34ef56…" with the first 16 digits.
    QString text() const;
    // "Gantrix 0.1.0 sha256:<all 64 digits>"
    QString fullText() const;
};
