#pragma once

struct Widget {
    int size = 3;
};
