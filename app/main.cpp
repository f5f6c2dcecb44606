// The process entry of MorviCAD.
int main() { return 0; }
