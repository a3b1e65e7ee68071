CODE (
);
