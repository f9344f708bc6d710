// A shared header.
#pragma once
