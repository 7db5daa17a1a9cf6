#pragma once
// Entry of the main program; the executable's main() calls only this (it has no wx headers).

int RunQuenlor6(int argc, char** argv);
