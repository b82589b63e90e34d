#pragma once

#include <string>

// The folder where the program keeps its settings and trace files:
// $SORVALE_HOME when set, else $XDG_CONFIG_HOME/sorvale, else ~/.config/sorvale.
// Created on demand; returned with a trailing '/'.
std::string GetProgramFolder();
void GetProgramFolder(std::string& folder);

// A file inside the program folder ("Sorvale.ini", "trace_sv.dat", ...).
std::string ProgramFilePath(const std::string& name);

// The profile file that stands in for the program's registry key.
std::string RegistryFilePath();

// Folder of the dated trace files: <program folder>/traces/ (created on demand).
std::string TraceFolder();
