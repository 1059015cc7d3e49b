// The product's identity as the pages show it.
export const PRODUCT_NAME = 'Tumbleby';
