// Leans on a_maker.cpp, the source before it in its batch, for widget.h.
int userSize() {
    Widget widget;
    return widget.size;
}
