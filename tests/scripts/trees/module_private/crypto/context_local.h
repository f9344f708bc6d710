// The core's own header.
#pragma once
