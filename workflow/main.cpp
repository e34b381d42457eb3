#include "screen/console.h"

int main() { return 0; }
