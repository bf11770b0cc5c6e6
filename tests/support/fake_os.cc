#include "support/fake_os.h"
