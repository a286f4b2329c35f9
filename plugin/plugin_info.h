// Plug-in facts the framework-independent code and the tests share.
#pragma once

#define VELMOR_HOME_PAGE "https://velmor.audio"
