// A module's own header.
#pragma once
