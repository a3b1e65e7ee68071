CODE (
);
5 Errors occurred.
