#include "PurgewellFixture.h"
