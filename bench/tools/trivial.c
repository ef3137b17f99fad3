/* A program that does nothing: what one process start costs. */
int main(void) { return 0; }
