// Reading the [KeyDefinition] section of mivo.ini into the key tables: key
// bindings of the functions, and after "OUTPUT:" the output capabilities.
#pragma once
#include <cstdio>
#include <string_view>

// Reads the [KeyDefinition] section of the configuration file fp into Intbl and
// Outbl (path: named in the messages); 0, or -1 after a message for every faulty line.
int set_keytbl(std::FILE *fp, std::string_view path);
