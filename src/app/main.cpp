// Process entry: the program takes no arguments and runs the start-up sequence.
#include "app/mainloop.h"

int main() { return GameMain(); }
