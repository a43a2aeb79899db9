// zVenClient: the graphical client of the zVen sandbox game. Takes no arguments.
#include "ui/app.h"

int main() { return zven::runClient(); }
