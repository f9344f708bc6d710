// A finer runtime header.
