#pragma once

#include <cstdint>

/** The embedded blocks that are chosen by name at run time (help documents, shader sources).
    A name is "<base name>_<extension>" of an embedded file, for example "help_json".
    Names are matched by their hash alone, as the embedded table has no two with the same hash. */

/** The block of a name and its size in bytes; null and size 0 when the name is null, empty or
    not embedded. Text blocks hold UTF-8 without a terminating zero counted in the size. */
const char* getNamedResource (const char* name, int& size);

/** h = 31 h + c over the name's bytes taken as signed 8-bit values, modulo 2^32. */
int32_t hashResourceName (const char* name) noexcept;
