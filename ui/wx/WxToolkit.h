#pragma once

// Version of the window toolkit the program's GUI is built against.
const char* WxToolkitVersion();
