/*
 * Gives the shared settings record its storage, starting from its member defaults.
 */
#include "settings/settings.h"

Settings settings;
