#pragma once

#include <string>
#include <string_view>

// Path helpers. Names that come from list or settings files may have been
// written on Windows, so '\' counts as a separator as well as '/'.

// Position of the last '/' or '\', or npos.
size_t LastSeparator(std::string_view path);

// "c:\data\a.map" and "/data/a.map" both give "a.map".
std::string FileNameOfPath(std::string_view path);

// Everything up to and including the last separator ("" when there is none).
std::string FolderOfPath(std::string_view path);

// Extension of the file name with its dot (".map"), or "" when it has none.
std::string ExtensionOf(std::string_view path);

// The path without the extension of its file name.
std::string WithoutExtension(std::string_view path);

// Lower-case copy (ASCII only; names in files are single-byte text).
std::string AsciiLower(std::string_view text);

// True when the two texts are equal ignoring ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A name safe to use as one file name inside a folder: separators, control
// characters and characters that shells and other systems reject become '_';
// "", "." and ".." become "_".
std::string MakeSafeFileName(std::string_view name);

// folder + '/' + name, without doubling the separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// The path made absolute against the current folder (which a folder chooser
// may change later); as it is when already absolute, empty, or when the
// current folder is unknown.
std::string AbsolutePath(const std::string& path);

// The path as written when it exists; otherwise a file of the same folder
// whose name matches ignoring case; otherwise "" .
std::string FindFileIgnoringCase(const std::string& path);

// The path cut to at most maxChars bytes for a title or tab: its start gives
// way to "...", keeping the name and the folders nearest it (never cutting
// inside a character).
std::string ElidePathStart(std::string_view path, size_t maxChars);
