/*
 * Gives the ODS sensor no line: open() returns false and stop() does nothing.
 */
#include "acquisition/serial/ODSReader.h"

ODSReader::ODSReader(QObject *parent)
    : QObject(parent)
{ }

bool ODSReader::open()
{
    return false;
}

void ODSReader::stop()
{ }
