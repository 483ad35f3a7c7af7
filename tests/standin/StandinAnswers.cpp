// Default answers of the stand-in, one per endpoint path.

#include "standin/StandinServer.h"

void registerDefaultAnswers(StandinServer& server) {
    Q_UNUSED(server);
}
