#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>

namespace lumira {

// A new identifier text: 36 characters, upper-case hexadecimal groups 8-4-4-4-12.
// When the generator gives no GUID, shows "Windows could not create a GUID" and ends the
// process at once (exit code 1), without the shut-down steps.
QString NewGuidText();

// The identifier text of a GUID given as its 16 bytes in memory order (first three fields
// little-endian, as the system stores a GUID). Groups 4 and 5 read bytes 8-9, 10-11 and 12-15
// as little-endian numbers, so they differ from the usual textual form of the same GUID.
QString GuidTextFromBytes(const QByteArray& bytes16);
QString GuidText(const QUuid& uuid);

// Replaces the GUID generator (tests); an empty function restores QUuid::createUuid.
void setGuidGenerator(std::function<QUuid()> generator);

} // namespace lumira
