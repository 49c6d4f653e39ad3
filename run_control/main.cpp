// Entry point of one measurement run on the test stand.
int main() { return 0; }
